// Converts lines the way the tool's design does it with a real JavaScript
// engine: for every line the literal check, then a scratch script run in a
// fresh vm context and "trans()" evaluated there; any error gives "".
//
// Input (stdin): a JSON array of strings. Output (stdout): one row per line,
// "percent,backslash,decode,invalid,message": each result as its UTF-16
// units in 4-digit hex, so that lone surrogates and line breaks pass through
// unharmed; invalid is 1 when the line is no valid literal body (the literal
// check fails or V8 rejects the escape script), and message the
// SyntaxError's message in the same hex form (empty when the script
// compiles).
//
// With the argument --syntax, only "invalid,message" is computed for each
// line: no script runs, which keeps a check of many lines cheap.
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

const scriptOpening = 'var str="';
const scriptOf = (line, functionText) => scriptOpening + line + '";\r\n' + functionText;

// The compile verdict on a line's escape script, and the compiled script,
// before anything runs.
function syntax(line) {
  let compiled;
  let message = '';
  try {
    compiled = new vm.Script(scriptOf(line, escapeFunction));
  } catch (e) {
    message = e.message;
  }
  return { invalid: !passesLiteralCheck(line) || message !== '', message, compiled };
}

function run(script) {
  try {
    const context = vm.createContext({});
    script.runInContext(context);
    const value = vm.runInContext('trans()', context);
    return typeof value === 'string' ? value : '';
  } catch (e) {
    return '';
  }
}

function convert(line, functionText, verdict) {
  if (verdict.invalid) return '';
  if (functionText === escapeFunction) return run(verdict.compiled);
  try {
    return run(new vm.Script(scriptOf(line, functionText)));
  } catch (e) {
    return '';
  }
}

const hex = (s) => {
  let out = '';
  for (let i = 0; i < s.length; ++i) out += s.charCodeAt(i).toString(16).toUpperCase().padStart(4, '0');
  return out;
};

const syntaxOnly = process.argv.includes('--syntax');
const lines = JSON.parse(fs.readFileSync(0, 'utf8'));
const rows = lines.map((line) => {
  const verdict = syntax(line);
  const syntaxFields = (verdict.invalid ? '1' : '0') + ',' + hex(verdict.message);
  if (syntaxOnly) return syntaxFields;
  const percent = convert(line, escapeFunction, verdict);
  const backslash = percent.replace(/%/g, '\\');
  return [percent, backslash, convert(line, unescapeFunction, verdict)].map(hex).join(',') + ',' + syntaxFields;
});
process.stdout.write(rows.join('\n') + '\n');
