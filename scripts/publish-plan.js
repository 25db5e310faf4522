// Tells scripts/publish.sh what to upload: one line "<bucket>\t<site folder>"
// for each CREATE.csv row whose site the last export run finished (its
// manifest carries that run's name), and on standard error one line for
// each row it passes over and why. Reads the project as the program does:
// config.json keys exactly or else regardless of letter case, paths below
// the project root, CREATE.csv's header cells lower-cased and trimmed, the
// rightmost of two equal ones counting, values trimmed. Folderings given
// after the CSV limit it to their rows.
'use strict';
const fs = require('fs');
const path = require('path');

function fail(message) {
  process.stderr.write(`publish: ${message}\n`);
  process.exit(1);
}

// The value of `key` in `object`: the exact key, else one equal to it
// regardless of letter case.
function field(object, key) {
  if (object === null || typeof object !== 'object') return undefined;
  if (Object.prototype.hasOwnProperty.call(object, key)) return object[key];
  const other = Object.keys(object).find((k) => k.toLowerCase() === key.toLowerCase());
  return other === undefined ? undefined : object[other];
}

// RFC 4180 records; blank lines form none.
function csvRecords(text) {
  const records = [];
  let record = [];
  let cell = '';
  let quoted = false;
  let started = false;
  for (let i = 0; i < text.length; i++) {
    const c = text[i];
    if (quoted) {
      if (c === '"' && text[i + 1] === '"') {
        cell += '"';
        i++;
      } else if (c === '"') {
        quoted = false;
      } else {
        cell += c === '\r' && text[i + 1] === '\n' ? '' : c;
      }
    } else if (c === '"' && cell === '') {
      quoted = true;
      started = true;
    } else if (c === ',') {
      record.push(cell);
      cell = '';
      started = true;
    } else if (c === '\n' || (c === '\r' && text[i + 1] === '\n')) {
      if (c === '\r') i++;
      if (started || cell !== '' || record.length > 0) records.push([...record, cell]);
      record = [];
      cell = '';
      started = false;
    } else {
      cell += c;
      started = true;
    }
  }
  if (quoted) fail('CREATE.csv: a quoted field is never closed');
  if (started || cell !== '' || record.length > 0) records.push([...record, cell]);
  return records;
}

function readJson(file) {
  try {
    return JSON.parse(fs.readFileSync(file, 'utf8'));
  } catch (error) {
    return undefined;
  }
}

const [root, createCsv = 'CREATE.csv', ...onlySites] = process.argv.slice(2);
if (!root) fail('usage: publish-plan.js PROJECT [CREATE_CSV [FOLDERING...]]');
const config = readJson(path.join(root, 'config.json'));
if (config === undefined) fail(`cannot read ${path.join(root, 'config.json')}`);
const exportFolder = path.join(root, field(config, 'export_folder') || '');
const exportKeys = field(config, 'export') || {};
if (!field(exportKeys, 'manifest') && !field(exportKeys, 'remove_stale')) {
  fail('config.json sets neither export.manifest nor export.remove_stale: no site has a manifest');
}
const mark = readJson(path.join(exportFolder, '.snipsite', 'run.json'));
if (mark === undefined || typeof mark.run !== 'string') {
  fail(`no export run has marked ${path.join(exportFolder, '.snipsite')}: export first`);
}

let csvText;
try {
  csvText = fs.readFileSync(path.join(root, createCsv), 'utf8');
} catch (error) {
  fail(`cannot read ${path.join(root, createCsv)}`);
}
const records = csvRecords(csvText);
if (records.length < 2) fail('CREATE.csv has no data rows');
const column = {};
records[0].forEach((cell, i) => {
  column[cell.toLowerCase().trim()] = i;
});
if (column.bucket === undefined || column.foldering === undefined) {
  fail('CREATE.csv lacks a bucket or foldering column');
}

// A site asked for by name must be a row: a misspelt one would otherwise
// leave its bucket unpublished without a word.
const rowFolderings = new Set(records.slice(1).map((r) => (r[column.foldering] || '').trim()));
const unknown = onlySites.filter((site) => !rowFolderings.has(site));
if (unknown.length > 0) fail(`no row of ${createCsv} has foldering ${unknown.join(', ')}`);
const only = new Set(onlySites);

let published = 0;
records.slice(1).forEach((record, i) => {
  const bucket = (record[column.bucket] || '').trim();
  const foldering = (record[column.foldering] || '').trim();
  if (only.size > 0 && !only.has(foldering)) return;
  const row = `row ${i + 1} (${foldering})`;
  const manifest = readJson(path.join(exportFolder, '.snipsite', foldering, 'manifest.json'));
  if (manifest === undefined) {
    process.stderr.write(`publish: skipping ${row}: it has no manifest\n`);
  } else if (manifest.run !== mark.run) {
    process.stderr.write(`publish: skipping ${row}: the last export run did not finish it\n`);
  } else if (manifest.bucket !== bucket || manifest.foldering !== foldering) {
    process.stderr.write(`publish: skipping ${row}: its manifest is another row's\n`);
  } else if (bucket === '') {
    process.stderr.write(`publish: skipping ${row}: it names no bucket\n`);
  } else {
    process.stdout.write(`${bucket}\t${path.join(exportFolder, foldering)}\n`);
    published++;
  }
});
if (published === 0) fail('the last export run finished no site');
