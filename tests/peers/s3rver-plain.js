'use strict';
// Plain s3rver for the signature tests: listens on 127.0.0.1, port 0, prints the
// port as its first line, keeps its data in a fresh temporary folder that goes
// when it stops. Keys: S3RVER / S3RVER. Signatures are checked (version 2 fully).
const fs = require('fs');
const os = require('os');
const path = require('path');
const S3rver = require('s3rver');

const directory = fs.mkdtempSync(path.join(os.tmpdir(), 's3rver-plain-'));
const cleanUp = () => fs.rmSync(directory, { recursive: true, force: true });

const server = new S3rver({
  address: '127.0.0.1',
  port: 0,
  silent: true,
  directory,
  allowMismatchedSignatures: false,
});

server.run().then(
  (address) => process.stdout.write(address.port + '\n'),
  (error) => {
    process.stderr.write(String(error) + '\n');
    cleanUp();
    process.exit(1);
  },
);

for (const signal of ['SIGTERM', 'SIGINT']) {
  process.on(signal, () => {
    cleanUp();
    process.exit(0);
  });
}
