// What the web faces' scripts for tests/faces/run share: the command line,
// the files a user would hand a face for a message path, and the answer as
// run reads it (the text on standard output, or the message on standard
// error after the name of its kind, and the status).
import fs from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

// The web build's own test packages (cd web && npm ci).
export const web = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..', 'web');
export const puppeteer = createRequire(path.join(web, 'package.json'))('puppeteer-core');

// Statuses: 1 a failure the program has too, 3 a kind the face refuses by
// name, 4 a kind this face is not made for (it cannot be given it).
const FAILED = 1;
const REFUSED = 3;
const NOT_A_FACE = 4;

export class NotAFace extends Error {}

// The questionnaire files of the folder, as a user adds them.
export function questionnaireFiles(folder) {
  return fs.readdirSync(folder).filter((name) => /\.cfg$/i.test(name)).sort()
    .map((name) => ({ name, bytes: new Uint8Array(fs.readFileSync(path.join(folder, name))) }));
}

// The files a user gives a face for a path: a folder's files (a Maildir's or
// a base's, in name order), a JAM base's header file with its companions, or
// the one file.
export function filesOf(where) {
  const file = (at) => ({ name: path.basename(at), path: at, bytes: new Uint8Array(fs.readFileSync(at)) });
  if (fs.statSync(where).isDirectory()) {
    return fs.readdirSync(where, { recursive: true }).sort()
      .map((name) => path.join(where, name)).filter((at) => fs.statSync(at).isFile()).map(file);
  }
  const files = [file(where)];
  const { dir, name, ext } = path.parse(where);
  if (/^\.jhr$/i.test(ext)) {
    for (const other of fs.readdirSync(dir).sort()) {
      const parsed = path.parse(other);
      if (parsed.name === name && /^\.j(dt|dx|lr)$/i.test(parsed.ext)) files.push(file(path.join(dir, other)));
    }
  }
  return files;
}

const isFolder = (where) => fs.statSync(where).isDirectory();

function answer(result) {
  const { kind, text } = result;
  if (['profile', 'short', 'tampered', 'results'].includes(kind)) {
    process.stdout.write(text);
    return 0;
  }
  const lines = text.replace(/\r\n/g, '\n').split('\n').filter((line) => line !== '');
  process.stderr.write(lines.map((line) => `${kind}: ${line}\n`).join(''));
  return kind === 'unsupported' ? REFUSED : FAILED;
}

// Runs face.run(mode, folder, style, paths) on the command line's request.
// READ of a folder is not asked of a face with face.folderless set: it says
// why instead.
export async function main(face) {
  const [mode, folder, ...rest] = process.argv.slice(2);
  const style = mode === 'read' ? rest[1] : rest[0];
  const paths = mode === 'read' ? [rest[0]] : rest.slice(1);
  if (!['read', 'poll'].includes(mode) || !folder || !style || !paths.length || paths.includes(undefined)) {
    process.stderr.write('usage: read FOLDER MESSAGE STYLE | poll FOLDER STYLE MESSAGE...\n');
    process.exit(2);
  }
  let status;
  try {
    if (mode === 'read' && face.folderless && isFolder(paths[0])) throw new NotAFace(face.folderless);
    status = answer(await face.run(mode, folder, style, paths));
  } catch (error) {
    if (!(error instanceof NotAFace)) throw error;
    process.stderr.write(`not a face for this kind: ${error.message}\n`);
    status = NOT_A_FACE;
  } finally {
    await face.close?.();
  }
  process.exit(status);
}
