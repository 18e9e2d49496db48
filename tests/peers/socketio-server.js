'use strict';
// The Socket.IO server of the socketio tests. Listens on 127.0.0.1, port 0, and prints
// the port as its first line; after that one JSON line per thing it sees:
//   {"connect": sid}, {"disconnect": reason}, {"event": name, "items": [...]},
//   {"answer": [...]}  (an acknowledgement the client sent back),
//   {"tlsClientError": message}  (a client broke off the TLS handshake)
// Options: --ping-interval MS, --ping-timeout MS, --refuse (middleware refuses "/"),
//   --tls DIR (HTTPS with DIR/key.pem and DIR/cert.pem).
// A client steers it with the event "control" and one text item:
//   "one"            emit "single" with one item
//   "two"            emit "pair" with two items
//   "ask"            emit "question" 42 asking for an acknowledgement
//   "drop"           disconnect the client (Socket.IO disconnect, then close)
//   "drop-transport" close the client's connection without a word
const fs = require('fs');
const http = require('http');
const https = require('https');
const path = require('path');
const { Server } = require('socket.io');

const args = process.argv.slice(2);
function option(name, fallback) {
  const i = args.indexOf(name);
  return i >= 0 && i + 1 < args.length ? args[i + 1] : fallback;
}

const print = (object) => process.stdout.write(JSON.stringify(object) + '\n');

const tlsDir = option('--tls', null);
const httpServer = tlsDir
  ? https.createServer({
      key: fs.readFileSync(path.join(tlsDir, 'key.pem')),
      cert: fs.readFileSync(path.join(tlsDir, 'cert.pem')),
    })
  : http.createServer();
httpServer.on('tlsClientError', (error) => print({ tlsClientError: String(error.message) }));
const io = new Server(httpServer, {
  transports: ['websocket'],
  serveClient: false,
  pingInterval: Number(option('--ping-interval', 25000)),
  pingTimeout: Number(option('--ping-timeout', 20000)),
});

if (args.includes('--refuse')) {
  io.use((socket, next) => next(new Error('not allowed')));
}

const controls = {
  one: (socket) => socket.emit('single', { a: 1, text: 'één ✓' }),
  two: (socket) => socket.emit('pair', 'first', { second: [2, 3], third: null }),
  ask: (socket) => socket.emit('question', 42, (...answer) => print({ answer })),
  drop: (socket) => socket.disconnect(true),
  'drop-transport': (socket) => socket.conn.close(),
};

io.on('connection', (socket) => {
  print({ connect: socket.id });
  socket.on('disconnect', (reason) => print({ disconnect: reason }));
  socket.onAny((event, ...items) => {
    print({ event, items });
    if (event === 'control' && controls[items[0]]) controls[items[0]](socket);
  });
});

httpServer.listen(0, '127.0.0.1', () => {
  process.stdout.write(httpServer.address().port + '\n');
});
process.on('SIGTERM', () => process.exit(0));
