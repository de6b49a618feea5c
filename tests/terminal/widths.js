#!/usr/bin/env node
// Compares the widths the collapse gives characters, read from standard
// input as "CODE_POINT WIDTH" lines (hexadecimal, decimal), with the widths
// xterm.js gives them with its Unicode 11 tables, which the judge renders
// with. Prints every difference, at most 40, and exits 1 when there is one.
'use strict';
const path = require('path');
const readline = require('readline');
const { Terminal } = require(path.join(__dirname, 'node_modules/@xterm/headless'));
const { Unicode11Addon } = require(path.join(__dirname, 'node_modules/@xterm/addon-unicode11'));

const terminal = new Terminal({ allowProposedApi: true });
terminal.loadAddon(new Unicode11Addon());
terminal.unicode.activeVersion = '11';
const unicode = terminal._core.unicodeService;

let checked = 0;
const differences = [];
readline.createInterface({ input: process.stdin }).on('line', (line) => {
  const [hex, width] = line.split(' ');
  const point = parseInt(hex, 16);
  const theirs = unicode.wcwidth(point);
  checked += 1;
  if (theirs !== Number(width)) {
    differences.push(`U+${hex}: ${width} columns here, ${theirs} in xterm.js`);
  }
}).on('close', () => {
  differences.slice(0, 40).forEach((text) => console.log(text));
  console.log(`${checked} characters compared, ${differences.length} differ`);
  process.exit(checked > 0 && differences.length === 0 ? 0 : 1);
});
