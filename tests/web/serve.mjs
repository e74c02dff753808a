// serve.mjs -- serves the web edition's static folder on 127.0.0.1
//   node serve.mjs FOLDER [PORT]
// Prints the address and serves until interrupted.
import {serveSite} from './harness.mjs';

const [folder, port] = process.argv.slice(2);
if (!folder) {
  console.error('usage: node serve.mjs FOLDER [PORT]');
  process.exit(2);
}
const site = await serveSite(folder, Number(port || 0));
console.log(`QUORVANE is served at ${site.url} (Ctrl+C ends)`);
