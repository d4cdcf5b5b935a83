// The npm package as a face of tests/faces/run: a user's script that gives
// the package a message file, or a poll's files, by name and as they are
// stored (a JAM base's companions with it), with the questionnaire folder's
// files added, and prints the text the package returns ("\n" line ends).
//   node npm.mjs read FOLDER MESSAGE STYLE | poll FOLDER STYLE MESSAGE...
// POLLDECK_NPM names the built package's folder (build-web/npm/polldeck).
import path from 'node:path';
import { pathToFileURL } from 'node:url';

import { filesOf, main, questionnaireFiles } from './webface.mjs';

const where = process.env.POLLDECK_NPM;
if (!where) throw new Error('POLLDECK_NPM names the npm package built by the web preset');
const { load } = await import(pathToFileURL(path.join(where, 'polldeck.js')).href);

main({
  folderless: 'the package takes message files, not a folder: give it the files',
  async run(mode, folder, style, messages) {
    const polldeck = await load();
    for (const { name, bytes } of questionnaireFiles(folder)) polldeck.addQuestionnaire(name, bytes);
    const named = ({ name, bytes }) => ({ name, bytes });
    if (mode === 'read') return polldeck.read(filesOf(messages[0]).map(named), style);
    return polldeck.poll(messages.flatMap(filesOf).map(named), style);
  },
});
