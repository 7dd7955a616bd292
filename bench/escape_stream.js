#!/usr/bin/env node
// What users reach for without Quillbeck: stream a file through escape() or
// unescape() line by line with readline, writing in batches.
//   node bench/escape_stream.js escape|unescape IN OUT
'use strict';
const fs = require('fs');
const readline = require('readline');
const { once } = require('events');

async function main() {
  const [mode, input, output] = process.argv.slice(2);
  const convert = mode === 'unescape' ? unescape : escape;
  const lines = readline.createInterface({ input: fs.createReadStream(input), crlfDelay: Infinity });
  const out = fs.createWriteStream(output);
  let batch = [];
  const flush = async () => {
    if (!out.write(batch.join('\n') + '\n')) await once(out, 'drain');
    batch = [];
  };
  for await (const line of lines) {
    batch.push(convert(line));
    if (batch.length >= 4096) await flush();
  }
  if (batch.length > 0) await flush();
  out.end();
  await once(out, 'finish');
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
