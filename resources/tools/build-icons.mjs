// Writes the application icon at every size into a hicolor icon theme tree:
// <folder>/hicolor/<size>x<size>/apps/<name>.png. Runs at build time; given a dependency file
// and the file the build makes, it lists there what the icons were drawn from (see files.mjs).
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { filesUnder, writeDependencies, writeIfChanged } from './files.mjs';
import { APP_ICON_SIZES, appIcon } from './images.mjs';

const [outDir, name, dependencyFile, madeFile] = process.argv.slice(2);
if (!outDir || !name || (dependencyFile && !madeFile)) {
    console.error('build-icons: usage: node resources/tools/build-icons.mjs <output folder> <icon name> [<dependency file> <made file>]');
    process.exit(1);
}
for (const size of APP_ICON_SIZES) {
    writeIfChanged(join(outDir, 'hicolor', `${size}x${size}`, 'apps', `${name}.png`), appIcon(size));
}
if (dependencyFile) {
    writeDependencies(dependencyFile, madeFile, filesUnder(dirname(fileURLToPath(import.meta.url))));
}
