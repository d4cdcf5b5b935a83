// The npm package as a face of tests/faces/run: READ's report or POLL's
// results for a message file, as a program using the package gets them. It
// gives the package the file by its name with the files a JAM base's header
// file needs beside it, as a user opens them together; a folder it refuses.
//   node face.mjs read FOLDER MESSAGE NOANSI
//   node face.mjs poll FOLDER CSV MESSAGE...
// Status 0, 1 for a failure, 3 for a kind refused, its message on stderr.
import fs from 'node:fs';
import path from 'node:path';
import { pathToFileURL } from 'node:url';

const build = process.env.POLLDECK_WEB_BUILD ||
  path.join(path.dirname(new URL(import.meta.url).pathname), '..', '..', 'build-web');
const { load } = await import(pathToFileURL(path.join(build, 'npm', 'polldeck', 'polldeck.js')));

const [mode, folder, ...rest] = process.argv.slice(2);
const style = mode === 'read' ? rest[1] : rest[0];
const messages = mode === 'read' ? [rest[0]] : rest.slice(1);

const core = await load();
for (const name of fs.readdirSync(folder)) {
  if (/^pd\d{3}\.cfg$/i.test(name)) core.addQuestionnaire(name, fs.readFileSync(path.join(folder, name)));
}

// The file at file with the other files of its JAM base, when it is one.
function filesOf(file) {
  const given = { name: path.basename(file), bytes: fs.readFileSync(file) };
  const stem = path.basename(file).replace(/\.(jhr|jdt|jdx|jlr)$/i, '');
  if (stem === path.basename(file)) return [given];
  const others = fs.readdirSync(path.dirname(file)).filter((name) =>
    name !== given.name && name.replace(/\.(jhr|jdt|jdx|jlr)$/i, '') === stem);
  return [given, ...others.map((name) => ({ name, bytes: fs.readFileSync(path.join(path.dirname(file), name)) }))];
}

function end(result, good) {
  if (good) {
    process.stdout.write(result.text);
    process.exit(0);
  }
  process.stderr.write(`${result.kind}: ${result.text}`);
  process.exit(result.kind === 'unsupported' ? 3 : 1);
}

const folders = messages.filter((file) => fs.statSync(file).isDirectory());
if (folders.length) {
  process.stderr.write(`refused: "${folders[0]}" is a folder, which this package can't read; ` +
                       'give it the folder\'s files\n');
  process.exit(3);
}
if (mode === 'read') {
  const result = await core.read(filesOf(messages[0]), style);
  end(result, ['profile', 'short', 'tampered'].includes(result.kind));
} else {
  const result = await core.poll(messages.flatMap(filesOf), style);
  end(result, result.kind === 'results');
}
