#!/usr/bin/env node
// Times EncodeLines/DecodeLines against node's escape()/unescape() on the same
// 20,000-line corpus in one run, and prints the ratios.
//
//   bench/compare.js [BUILD_DIR]  (default: build-bench, configured and built
//                                  with -DQUILLBECK_BUILD_BENCH=ON if needed)
//
// Also prints how the cost grows (a 1 MB line against the corpus, 1,000,000
// empty lines against copying them) and the peak memory of converting 50 MB.
//
// Both sides are measured after a warm-up as the best of several runs, in
// alternating rounds so that a busy moment of the machine hits both. Node is
// also timed with a fresh vm context per line, as the original design runs
// each line, on a sample of lines.
'use strict';
const { execFileSync } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const vm = require('vm');

const root = path.resolve(__dirname, '..');
const buildDir = path.resolve(process.argv[2] || path.join(root, 'build-bench'));
const core = path.join(buildDir, 'bench', 'compare_core');
const memoryPeak = path.join(buildDir, 'bench', 'memory_peak');
const ROUNDS = 3;        // alternating rounds of both sides
const RUNS = 15;         // timed runs per operation and round
const VM_SAMPLE = 500;   // lines run with a fresh context each

function build() {
  const run = (args) => execFileSync('cmake', args, { stdio: ['ignore', 'ignore', 'inherit'] });
  run(['-S', root, '-B', buildDir, '-DCMAKE_BUILD_TYPE=Release', '-DQUILLBECK_BUILD_BENCH=ON']);
  run(['--build', buildDir, '--target', 'compare_core', 'memory_peak', '-j', String(os.cpus().length)]);
}

const keyValues = (out) => Object.fromEntries(out.trim().split('\n').map((l) => l.split('=')).map(([k, v]) => [k, Number(v)]));
const ours = () => keyValues(execFileSync(core, ['time', String(RUNS)], { encoding: 'utf8' }));
const memory = (mode) => keyValues(execFileSync(memoryPeak, [mode], { encoding: 'utf8' }));

function best(run) {
  run();
  let bestNs = Infinity;
  for (let r = 0; r < RUNS; ++r) {
    const start = process.hrtime.bigint();
    run();
    bestNs = Math.min(bestNs, Number(process.hrtime.bigint() - start));
  }
  return bestNs;
}

function mapLines(fn, lines) {
  const out = new Array(lines.length);
  for (let i = 0; i < lines.length; ++i) out[i] = fn(lines[i]);
  return out;
}

const functionText = (name) =>
  ['function trans(){', 'var strtemp;', `strtemp=${name}(str);`, 'return trans=strtemp;', '}'].map((l) => l + '\r\n').join('');

function freshContextPerLine(lines) {
  const script = functionText('escape');
  const start = process.hrtime.bigint();
  for (const line of lines) {
    const context = vm.createContext({});
    vm.runInContext('var str="' + line + '";\r\n' + script, context);
    vm.runInContext('trans()', context);
  }
  return Number(process.hrtime.bigint() - start) / lines.length;
}

function cpuModel() {
  const cpus = os.cpus();
  return `${cpus.length} x ${cpus[0] ? cpus[0].model : 'unknown cpu'}`;
}

if (!fs.existsSync(core) || !fs.existsSync(memoryPeak)) build();
const corpusFile = path.join(os.tmpdir(), `quillbeck-corpus-${process.pid}.json`);
execFileSync(core, ['corpus', corpusFile]);
const lines = JSON.parse(fs.readFileSync(corpusFile, 'utf8'));
fs.unlinkSync(corpusFile);
const escaped = mapLines(escape, lines);

const min = (a, b) => (a === undefined ? b : Math.min(a, b));
let c = {}, n = {};
for (let round = 0; round < ROUNDS; ++round) {
  const o = ours();
  for (const k of Object.keys(o)) c[k] = /bytes$|lines$/.test(k) ? o[k] : min(c[k], o[k]);
  n.escape = min(n.escape, best(() => mapLines(escape, lines)));
  n.unescape = min(n.unescape, best(() => mapLines(unescape, escaped)));
}
const vmPerLine = freshContextPerLine(lines.slice(0, VM_SAMPLE));

const ms = (ns) => (ns / 1e6).toFixed(3).padStart(9) + ' ms';
const x = (v) => v.toFixed(2).padStart(7) + 'x';
console.log(`machine: ${cpuModel()}, ${os.platform()} ${os.release()}, node ${process.version}`);
console.log(`corpus: ${c.lines} lines, ${c.input_bytes} input bytes, ${c.output_bytes} percent-mode output bytes`);
console.log(`best of ${RUNS} runs x ${ROUNDS} alternating rounds after warm-up\n`);
console.log('operation            ours        node (one context)   node/ours   memcpy/ours');
const row = (name, o, nd) => console.log(`${name.padEnd(18)} ${ms(o)}  ${ms(nd)}          ${x(nd / o)}   ${x(c.memcpy_output / o)}`);
row('encode percent', c.encode_percent, n.escape);
row('encode backslash', c.encode_backslash, n.escape);
row('decode', c.decode, n.unescape);
console.log(`memcpy of output   ${ms(c.memcpy_output)}`);
const vmTotal = vmPerLine * lines.length;
console.log(`\nnode, fresh vm context per line (sample of ${VM_SAMPLE}): ${(vmPerLine / 1000).toFixed(1)} us/line,` +
            ` ${ms(vmTotal).trim()} for the corpus; ours is ${x(vmTotal / c.encode_percent).trim()} faster`);

const rate = (bytes, ns) => bytes / ns;  // bytes per ns
console.log('\nhow cost grows');
console.log(`  1 MB line: ${(rate(c.long_line_bytes, c.long_line_encode) * 1e3).toFixed(0)} MB/s, corpus: ` +
            `${(rate(c.input_bytes, c.encode_percent) * 1e3).toFixed(0)} MB/s, ratio ` +
            `${x(rate(c.long_line_bytes, c.long_line_encode) / rate(c.input_bytes, c.encode_percent)).trim()}`);
console.log(`  ${c.empty_lines} empty lines, made and freed: encode ${ms(c.empty_encode).trim()}, ` +
            `decode ${ms(c.empty_decode).trim()}, copying them ${ms(c.empty_copy).trim()}: ` +
            `${x(c.empty_encode / c.empty_copy).trim()} and ${x(c.empty_decode / c.empty_copy).trim()} the copy`);

console.log('\npeak memory converting about 50 MB of text (peak resident / (input + output text))');
for (const mode of ['encode', 'decode']) {
  const m = memory(mode);
  const mb = (b) => (b / 1048576).toFixed(0) + ' MB';
  console.log(`  ${mode}: ${m.lines} lines, input ${mb(m.input_bytes)}, output ${mb(m.output_bytes)}, ` +
              `peak ${mb(m.peak)}: ${x(m.peak / (m.input_bytes + m.output_bytes)).trim()}`);
}
