// Prints every row of one table of a Jet file as one JSON line, the
// columns in the table's order. Usage: node read_table.mjs FILE TABLE
import { readFileSync } from "node:fs";
import MDBReader from "mdb-reader";

const [file, table] = process.argv.slice(2);
const reader = new MDBReader(readFileSync(file));
for (const row of reader.getTable(table).getData()) {
  process.stdout.write(JSON.stringify(row) + "\n");
}
