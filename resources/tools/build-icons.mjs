// Writes the application icon at every size into a hicolor icon theme tree:
// <folder>/hicolor/<size>x<size>/apps/<name>.png. Runs at build time; given a dependency file
// and the file the build makes, it lists there what the icons were drawn from, the drawing
// package's version in package-lock.json too (see files.mjs).
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { filesUnder, writeDependencies, writeIfChanged } from './files.mjs';

const [outDir, name, dependencyFile, madeFile] = process.argv.slice(2);
if (!outDir || !name || (dependencyFile && !madeFile)) {
    console.error('build-icons: usage: node resources/tools/build-icons.mjs <output folder> <icon name> [<dependency file> <made file>]');
    process.exit(1);
}
const { APP_ICON_SIZES, appIcon } = await import('./images.mjs').catch((error) => {
    console.error(`build-icons: ${error.message}: run "npm ci" first`);
    process.exit(1);
});
for (const size of APP_ICON_SIZES) {
    writeIfChanged(join(outDir, 'hicolor', `${size}x${size}`, 'apps', `${name}.png`), appIcon(size));
}
if (dependencyFile) {
    const tools = dirname(fileURLToPath(import.meta.url));
    writeDependencies(dependencyFile, madeFile, [...filesUnder(tools), join(tools, '..', '..', 'package-lock.json')]);
}
