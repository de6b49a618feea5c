#!/usr/bin/env node
// Renders a byte file with xterm.js at a fixed size and prints what the
// terminal finally shows, scrollback included: for each row, its text, then
// the runs of cells that share their colours and attributes. Two logs that
// show the same print the same.
//
// Usage: render.js FILE COLUMNS ROWS [--lf-is-eol] [--default-is-white]
//   --lf-is-eol: a lone LF also returns to column 0, as albinate reads it.
//   --default-is-white: the default foreground prints as white (colour 7),
//     so that a log and its conversion, whose lines start white, compare.
//
// Blank cells (never written, erased, or a space) print as a space and keep
// only their background and inverse attribute: a foreground does not show
// on them. The second column of a wide character prints nothing.
'use strict';
const fs = require('fs');
const path = require('path');
const { Terminal } = require(path.join(__dirname, 'node_modules/@xterm/headless'));
const { Unicode11Addon } = require(path.join(__dirname, 'node_modules/@xterm/addon-unicode11'));

const DEFAULT_BLANK = 'bg=0:-1 inv=0';
// How xterm.js names colour 7 of the 16-colour palette.
const WHITE = '16777216:7';

function attributes(cell, blank, defaultIsWhite) {
  const background = `${cell.getBgColorMode()}:${cell.getBgColor()}`;
  if (blank) {
    return `bg=${background} inv=${cell.isInverse() ? 1 : 0}`;
  }
  const flags = [
    cell.isBold(), cell.isDim(), cell.isItalic(), cell.isUnderline(), cell.isInverse(),
    cell.isInvisible(), cell.isStrikethrough(), cell.isBlink(), cell.isOverline(),
  ].map((on) => (on ? 1 : 0)).join('');
  let foreground = `${cell.getFgColorMode()}:${cell.getFgColor()}`;
  if (defaultIsWhite && cell.isFgDefault()) {
    foreground = WHITE;
  }
  return `fg=${foreground} bg=${background} f=${flags}`;
}

function describeRow(line, columns, defaultIsWhite) {
  const cells = [];
  for (let x = 0; x < columns; x++) {
    const cell = line.getCell(x);
    if (cell.getWidth() === 0) {
      continue;  // the right half of a wide character
    }
    const chars = cell.getChars();
    const blank = chars === '' || chars === ' ';
    cells.push({ text: blank ? ' ' : chars, shown: attributes(cell, blank, defaultIsWhite), blank });
  }
  // Trailing blank cells in the default colours are no content.
  while (cells.length > 0 && cells[cells.length - 1].blank &&
         cells[cells.length - 1].shown === DEFAULT_BLANK) {
    cells.pop();
  }
  const runs = [];
  cells.forEach((cell, index) => {
    const last = runs[runs.length - 1];
    if (last && last.shown === cell.shown) {
      last.end = index;
    } else {
      runs.push({ start: index, end: index, shown: cell.shown });
    }
  });
  const text = cells.map((cell) => cell.text).join('');
  return `${JSON.stringify(text)} ${runs.map((run) => `${run.start}-${run.end} ${run.shown}`).join(' | ')}`;
}

function main() {
  const [file, columnsText, rowsText, ...flags] = process.argv.slice(2);
  if (!file || !columnsText || !rowsText) {
    process.stderr.write('usage: render.js FILE COLUMNS ROWS [--lf-is-eol] [--default-is-white]\n');
    process.exit(2);
  }
  const columns = Number(columnsText);
  const rows = Number(rowsText);
  const terminal = new Terminal({
    cols: columns, rows, scrollback: 1000000, allowProposedApi: true,
    convertEol: flags.includes('--lf-is-eol'),
  });
  terminal.loadAddon(new Unicode11Addon());
  terminal.unicode.activeVersion = '11';
  const bytes = fs.readFileSync(file);
  terminal.write(new Uint8Array(bytes), () => {
    const buffer = terminal.buffer.active;
    const out = [];
    for (let y = 0; y < buffer.length; y++) {
      out.push(describeRow(buffer.getLine(y), columns, flags.includes('--default-is-white')));
    }
    while (out.length > 0 && out[out.length - 1] === '"" ') {
      out.pop();  // the empty rows below the last one written
    }
    process.stdout.write(out.join('\n') + '\n');
  });
}

main();
