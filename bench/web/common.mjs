// common.mjs -- what the web benchmarks share: the repository's root, the
// command line's options, and a median with its range.
import {resolve} from 'node:path';
import {fileURLToPath} from 'node:url';

export const root = resolve(fileURLToPath(new URL('.', import.meta.url)), '../..');

// The value after `name` on the command line, or fallback.
export const option = (name, fallback) => {
  const at = process.argv.indexOf(name);
  return at > 0 ? process.argv[at + 1] : fallback;
};

export function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const m = sorted.length >> 1;
  return sorted.length % 2 ? sorted[m] : (sorted[m - 1] + sorted[m]) / 2;
}

// "median M (range LO .. HI)", each with `digits` decimals.
export const summary = (values, digits = 2) => `median ${median(values).toFixed(digits)} (range ${
    Math.min(...values).toFixed(digits)} .. ${Math.max(...values).toFixed(digits)})`;
