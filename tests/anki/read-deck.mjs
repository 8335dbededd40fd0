// Reads an Anki deck package with the npm package anki-reader, an
// independent reader, and prints what it finds, one tab-separated line each:
//   version VER
//   deck NAME CARDS
//   card DECK SCRIPT TRANSLATION SOUND     (the card's note's fields by name)
//   note GUID CSUM SFLD                    (the notes table, by id)
//   media NAME                             (each file is also written to OUT_DIR/NAME)
// Usage: node read-deck.mjs NODE_MODULES_DIR FILE.apkg OUT_DIR
import { readFile, writeFile } from 'node:fs/promises';
import { pathToFileURL } from 'node:url';
import path from 'node:path';

const [modules, file, outDir] = process.argv.slice(2);
const entry = path.join(modules, 'anki-reader', 'lib', 'src', 'index.js');
const reader = await import(pathToFileURL(entry).href);
const { collection, media } = await reader.readAnkiPackage(new Blob([await readFile(file)]));
const lines = [`version\t${collection.getVersion()}`];
for (const deck of Object.values(collection.getDecks())) {
    const cards = Object.values(deck.getCards());
    lines.push(`deck\t${deck.getName()}\t${cards.length}`);
    for (const card of cards) {
        const f = card.getFields();
        lines.push(`card\t${deck.getName()}\t${f.Script}\t${f.Translation}\t${f.Sound}`);
    }
}
const notes = collection.getRawCollection().exec('SELECT guid, csum, sfld FROM notes ORDER BY id');
for (const row of notes.length ? notes[0].values : [])
    lines.push(`note\t${row.join('\t')}`);
for (const [name, blob] of Object.entries(media)) {
    lines.push(`media\t${name}`);
    await writeFile(path.join(outDir, name), Buffer.from(await blob.arrayBuffer()));
}
console.log(lines.join('\n'));
