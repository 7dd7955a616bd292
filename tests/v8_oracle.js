// Converts lines the way the tool's design does it with a real JavaScript
// engine: for every line the literal check, then a scratch script run in a
// fresh vm context and "trans()" evaluated there; any error gives "".
//
// Input (stdin): a JSON array of strings. Output (stdout): one row per line,
// "percent,backslash,decode", each result as its UTF-16 units in 4-digit hex,
// so that lone surrogates and line breaks pass through unharmed.
'use strict';
const vm = require('vm');
const fs = require('fs');

// The function texts are written out here from their five lines on purpose,
// not read from conversion/: a slip in the core's copy then shows up as a
// difference instead of being run on both sides.
const functionText = (name) =>
  ['function trans(){', 'var strtemp;', `strtemp=${name}(str);`, 'return trans=strtemp;', '}']
    .map((l) => l + '\r\n').join('');
const escapeFunction = functionText('escape');
const unescapeFunction = functionText('unescape');

function passesLiteralCheck(line) {
  for (let i = 0; i < line.length; ++i) {
    if (line[i] === '\\') {
      if (++i === line.length) return false;
    } else if (line[i] === '"') {
      return false;
    }
  }
  return true;
}

function evalScript(script) {
  try {
    const context = vm.createContext({});
    vm.runInContext(script, context);
    const value = vm.runInContext('trans()', context);
    return typeof value === 'string' ? value : '';
  } catch (e) {
    return '';
  }
}

function convert(line, functionText) {
  if (!passesLiteralCheck(line)) return '';
  return evalScript('var str="' + line + '";\r\n' + functionText);
}

const hex = (s) => {
  let out = '';
  for (let i = 0; i < s.length; ++i) out += s.charCodeAt(i).toString(16).toUpperCase().padStart(4, '0');
  return out;
};

const lines = JSON.parse(fs.readFileSync(0, 'utf8'));
const rows = lines.map((line) => {
  const percent = convert(line, escapeFunction);
  const backslash = percent.replace(/%/g, '\\');
  return [percent, backslash, convert(line, unescapeFunction)].map(hex).join(',');
});
process.stdout.write(rows.join('\n') + '\n');
