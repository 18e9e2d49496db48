'use strict';
// A bare WebSocket server that speaks just enough Engine.IO to misbehave on purpose.
// Listens on 127.0.0.1, port 0, prints the port first, then one JSON line per frame
// it receives: {"connection": n} and {"received": text}.
//   --mode garbage: connection 1 sends a broken open packet; later connections open
//     properly, accept the namespace, send garbage frames, ping, and once the pong
//     arrives emit "alive".
//   --mode silent: opens (ping interval 300 ms, time-out 300 ms), accepts the
//     namespace, then never pings.
const { WebSocketServer } = require('ws');

const args = process.argv.slice(2);
const mode = args.includes('--mode') ? args[args.indexOf('--mode') + 1] : 'garbage';
const print = (object) => process.stdout.write(JSON.stringify(object) + '\n');

const GARBAGE = [
  '', '9', 'x', '4', '0{"sid":"again","pingInterval":1,"pingTimeout":1}', '5', '6',
  '4x', '47', '42', '42[', '42{}', '42[]', '42[1,2]', '42"text"', '42[]]', '42[1],[2]',
  '42["connect"]', '42["disconnect","fake"]', '42["error","fake"]',
  '40{"sid":"twice"}', '44{"message":"late refusal"}', '43[1]', '431["late"]',
  '4/other,42["elsewhere"]', '4/unterminated', '421234567890123456789["x"]',
  '451-["bin",{"_placeholder":true,"num":0}]', '45x-[]', '4\u0000\uffff',
];

let connections = 0;
const wss = new WebSocketServer({ host: '127.0.0.1', port: 0 }, () => {
  process.stdout.write(wss.address().port + '\n');
});

wss.on('connection', (ws) => {
  const n = ++connections;
  print({ connection: n });
  const interval = mode === 'silent' ? 300 : 5000;
  if (mode === 'garbage' && n === 1) {
    ws.send('0{"sid": broken');
    return;
  }
  ws.send(`0{"sid":"raw${n}","upgrades":[],"pingInterval":${interval},"pingTimeout":${interval},"maxPayload":1000000}`);
  ws.on('message', (data, isBinary) => {
    const text = isBinary ? '<binary>' : data.toString();
    print({ received: text });
    if (text === '40') {
      ws.send(`40{"sid":"ns${n}"}`);
      if (mode === 'garbage') {
        for (const frame of GARBAGE) ws.send(frame);
        ws.send(Buffer.from([0x04, 0xff, 0x00]));
        ws.send('2garbage-ping');
      }
    } else if (text === '3garbage-ping') {
      ws.send('42["alive",{"after":"garbage"}]');
    }
  });
});
process.on('SIGTERM', () => process.exit(0));
