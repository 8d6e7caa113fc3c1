// Writes the application icon at every size into a hicolor icon theme tree:
// <folder>/hicolor/<size>x<size>/apps/<name>.png. Runs at CMake configure time.
import { join } from 'node:path';
import { writeIfChanged } from './files.mjs';
import { APP_ICON_SIZES, appIcon } from './images.mjs';

const [outDir, name] = process.argv.slice(2);
if (!outDir || !name) {
    console.error('build-icons: usage: node resources/tools/build-icons.mjs <output folder> <icon name>');
    process.exit(1);
}
for (const size of APP_ICON_SIZES) {
    writeIfChanged(join(outDir, 'hicolor', `${size}x${size}`, 'apps', `${name}.png`), appIcon(size));
}
