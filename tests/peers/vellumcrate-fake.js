#!/usr/bin/env node
'use strict';
/*
 * The maker's service as the tests see it: its JSON API under "/v1" on one HTTP server.
 *
 * Start: node vellumcrate-fake.js [--own-pages VERSION]. It listens on 127.0.0.1, port 0,
 * prints the port as its first line, and exits on SIGTERM, SIGINT, SIGHUP and when its
 * parent process goes. With --own-pages the initialization answer names the fake's own web
 * pages (below) and VERSION as the latest version of both programs; without it, pages on
 * example.com and "9.8.7" (mac) and "6.5.4" (win).
 *
 * API answers are "application/json; charset=utf-8". A service error is 400 ("4003", "4005")
 * or 401 ("4007") with the error body {"errors": [{"code", "msg_en", "msg_jp"}], "debug_code",
 * "debug_func_name"}. A path the API does not know is 404 {"error": ...}.
 *
 * Every API request is logged (control calls never are): {seq, method, target (the raw
 * request target exactly as received), path (raw), query (raw, without "?"), headers (the
 * header fields as received: [[name, value], ...] in order and letter case), params (the
 * query pairs decoded as an ordinary web server does, "+" a space: [[name, value], ...]),
 * status (0 while unanswered), script (the id of the script rule that acted, or 0)}.
 *
 * Endpoints (parameters in the query):
 *   /v1/auth/get_access_key.json (id, pw)  200 {"user": record} for a known pair; an unknown
 *                                          ID "4003", a wrong password "4005"
 *   /v1/share/auth.json (akey, skey)       a pair marked for agreement: 200 {"akey": null,
 *                                          "url": the fake's "/v1/share/agreement"}; a valid
 *                                          pair: 200 {"login_key": K (fresh, base64), "login_uri":
 *                                          the fake's "/v1/share/login", "login_url": login_uri +
 *                                          "?key=" + K percent-encoded}; else "4003" / "4005"
 *   /v1/share/login (key)                  {"user": record} once per K, then "4007"
 *   /v1/initialization/get.json (ver)      the initialization texts, each one distinct
 *   /v1/notification/put_notify.json (room, act; key, value_jp, value_en when sent)
 *                                          200 {}; the activity is kept
 *   /v1/auth/put_session.json              200 {"current_time": now, "login_session_time":
 *                                          now + the session seconds (3600 unless set)}
 *   /v1/notification/get_notify.json (room, id, limit, desc, page)
 *                                          200 {"last_id": the room's newest id (0 without
 *                                          events), "notify": the room's events whose id is
 *                                          above "id", newest first, the slice from
 *                                          (page - 1) * limit to page * limit}
 *   The three take "Authorization" only when it equals, raw, the token of a record in the
 *   user table; otherwise 401 "4007".
 *   /v1/feedback/send.json (body)          200 {"body": the text, "length": its characters}
 *
 * Web pages (not logged): GET /pages/en/NAME.html and /pages/ja/NAME.html, "text/html". The
 * agreement "license" links to a second page, "license-details", which links back; every
 * other NAME (help, download-mac, ...) is a page with that name as its heading.
 *
 * The notification server: Socket.IO (WebSocket only) on the same port. Each "enter" payload
 * is recorded; the socket joins each non-empty comma-separated name of its "room" text.
 * Reset disconnects every socket and forgets the payloads.
 *
 * Control calls: plain HTTP under "/__control/"; answers are JSON; a refused call is
 * 400 {"error": "..."}.
 *   GET    /__control/log              the request log, oldest first
 *   DELETE /__control/log              empties the log
 *   POST   /__control/log/take         the log, then empties it
 *   POST   /__control/reset            log, script rules and held answers back to the start
 *                                      (held connections are closed)
 *   POST   /__control/script           adds a script rule (JSON body, below) -> {"id": n}
 *   POST   /__control/release?id=N     lets every answer held by rule N go -> {"released": k}
 *   GET    /__control/held             {"held": number of answers held now}
 *   PUT    /__control/users            the user table (JSON body, below); reset empties it
 *   GET    /__control/activities       the activities posted: [{"room", "act", and "key",
 *                                      "value_jp", "value_en" when sent}, ...]
 *   PUT    /__control/session?seconds=N   what put_session adds to now
 *   POST   /__control/notifies         {"room": R, "events": [service event, ...]}: adds the
 *                                      events to room R; each "id" is a text of digits
 *   POST   /__control/io/emit          {"event": name, "items": [...], "room": R}: emits to the
 *                                      sockets in room R, or to every socket without "room"
 *   POST   /__control/io/drop          closes every socket's transport without a Socket.IO
 *                                      disconnect: a lost connection, the client reconnects
 *   GET    /__control/io/state         {"sockets": connected sockets, "enters": every "enter"
 *                                      payload as received, in order}
 * The user table: [{"id": ID, "pw": password, "user": record}, or {"akey": access key,
 * "skey": secret, "agreement": true when the pair must first accept the agreement,
 * "user": record}, ...]; a record is what "user" of a login answer holds.
 * A script rule: {"method": "GET", "path": "<regex on the raw path>", "query": "<regex on the
 * raw query>", "nth": 1, "times": 1, "action": ..., "status": 200, "contentType": "...",
 * "body": "..."}. Method, path and query are optional filters. The rule counts matching
 * requests from its creation and acts on match number nth up to nth + times - 1 (times 0:
 * every match from nth on); when several rules fire, the oldest acts. Actions:
 *   "respond"  sends status (default 200), the content type (absent or null: no Content-Type
 *              field at all) and the raw body (default empty)
 *   "hold"     holds the answer until released; then sends the rule's answer as "respond"
 *              does when the rule gives a status, else the service's own answer
 *   "close"    closes the connection without an answer
 */

const crypto = require('crypto');
const http = require('http');
const { Server } = require('socket.io');
const { FaultRules } = require('./s3server/faults');

const API_PREFIX = '/v1';
const JSON_TYPE = 'application/json; charset=utf-8';

// ---- state ----

function freshState() {
  return { log: [], seq: 0, scripts: new FaultRules(), held: [] };
}
let state = freshState();
// Parts of the fake with state of their own clear it on reset.
const resetHooks = [];

function releaseHeld(filter) {
  const keep = [];
  let released = 0;
  for (const entry of state.held) {
    if (filter(entry)) {
      released += 1;
      entry.release();
    } else {
      keep.push(entry);
    }
  }
  state.held = keep;
  return released;
}

// ---- answers ----

function send(res, status, contentType, body, record) {
  const bytes = Buffer.from(body === undefined || body === null ? '' : String(body), 'utf8');
  const headers = { 'Content-Length': bytes.length };
  if (contentType !== undefined && contentType !== null) headers['Content-Type'] = contentType;
  if (record) record.status = status;
  res.writeHead(status, headers);
  res.end(bytes);
}

function sendJson(res, status, object, record) {
  send(res, status, JSON_TYPE, JSON.stringify(object), record);
}

const SERVICE_ERRORS = {
  4003: { status: 400, en: 'The account does not exist.', jp: 'アカウントが存在しません。' },
  4005: { status: 400, en: 'The password is wrong.', jp: 'パスワードが違います。' },
  4007: { status: 401, en: 'Authentication failed.', jp: '認証に失敗しました。' },
};

function sendServiceError(res, code, record) {
  const known = SERVICE_ERRORS[code];
  sendJson(res, known.status, {
    errors: [{ code: String(code), msg_en: known.en, msg_jp: known.jp }],
    debug_code: String(code),
    debug_func_name: 'fake',
  }, record);
}

// ---- the API ----

// Endpoints by path below "/v1": (request, params as a Map, res, record) -> void.
const endpoints = new Map();

function serveApi(req, res, record, params) {
  const handler = record.path.startsWith(API_PREFIX + '/') ? endpoints.get(record.path.slice(API_PREFIX.length)) : null;
  if (!handler) {
    sendJson(res, 404, { error: `no endpoint "${record.path}"` }, record);
    return;
  }
  handler(req, params, res, record);
}

function splitTarget(target) {
  const mark = target.indexOf('?');
  return mark < 0 ? [target, ''] : [target.slice(0, mark), target.slice(mark + 1)];
}

function handleApi(req, res) {
  const [rawPath, rawQuery] = splitTarget(req.url);
  const pairs = [...new URLSearchParams(rawQuery)];
  const headers = [];
  for (let i = 0; i + 1 < req.rawHeaders.length; i += 2) headers.push([req.rawHeaders[i], req.rawHeaders[i + 1]]);
  state.seq += 1;
  const record = {
    seq: state.seq, method: req.method, target: req.url, path: rawPath, query: rawQuery,
    headers, params: pairs, status: 0, script: 0,
  };
  state.log.push(record);
  const params = new Map(pairs);

  const rule = state.scripts.match(req.method, rawPath, rawQuery);
  if (!rule) {
    serveApi(req, res, record, params);
    return;
  }
  record.script = rule.id;
  const answer = () => {
    if (rule.status === undefined) serveApi(req, res, record, params);
    else send(res, Number(rule.status), rule.contentType, rule.body, record);
  };
  switch (rule.kind) {
    case 'respond':
      send(res, rule.status === undefined ? 200 : Number(rule.status), rule.contentType, rule.body, record);
      break;
    case 'close':
      req.socket.destroy();
      break;
    case 'hold': {
      const entry = { ruleId: rule.id, release: () => { if (!res.destroyed) answer(); }, socket: req.socket };
      state.held.push(entry);
      req.socket.on('close', () => { state.held = state.held.filter(e => e !== entry); });
      break;
    }
  }
}

// ---- users and logins ----

let users = [];
let loginKeys = new Map();  // K -> record, until fetched once
resetHooks.push(() => {
  users = [];
  loginKeys = new Map();
});

const ownAddress = () => `http://127.0.0.1:${server.address().port}`;

endpoints.set('/auth/get_access_key.json', (req, params, res, record) => {
  const entry = users.find(u => u.id !== undefined && u.id === params.get('id'));
  if (!entry) return sendServiceError(res, 4003, record);
  if (entry.pw !== params.get('pw')) return sendServiceError(res, 4005, record);
  sendJson(res, 200, { user: entry.user }, record);
});

endpoints.set('/share/auth.json', (req, params, res, record) => {
  const entry = users.find(u => u.akey !== undefined && u.akey === params.get('akey'));
  if (!entry) return sendServiceError(res, 4003, record);
  if (entry.skey !== params.get('skey')) return sendServiceError(res, 4005, record);
  if (entry.agreement) return sendJson(res, 200, { akey: null, url: `${ownAddress()}/v1/share/agreement` }, record);
  // Base64 so that the key travels percent-encoded in its address.
  const key = crypto.randomBytes(18).toString('base64');
  loginKeys.set(key, entry.user);
  const uri = `${ownAddress()}/v1/share/login`;
  sendJson(res, 200, { login_key: key, login_uri: uri, login_url: `${uri}?key=${encodeURIComponent(key)}` }, record);
});

endpoints.set('/share/login', (req, params, res, record) => {
  const user = loginKeys.get(params.get('key'));
  if (!user) return sendServiceError(res, 4007, record);
  loginKeys.delete(params.get('key'));
  sendJson(res, 200, { user }, record);
});

// "--own-pages VERSION": answer with the fake's own pages and that version.
const ownPagesVersion = (() => {
  const at = process.argv.indexOf('--own-pages');
  return at >= 0 && at + 1 < process.argv.length ? process.argv[at + 1] : null;
})();

endpoints.set('/initialization/get.json', (req, params, res, record) => {
  const pages = ownPagesVersion === null
    ? (name) => ({ en: `https://example.com/en/${name}`, jp: `https://example.com/ja/${name}` })
    : (name) => ({ en: `${ownAddress()}/pages/en/${name}.html`, jp: `${ownAddress()}/pages/ja/${name}.html` });
  sendJson(res, 200, {
    entry: { vellumcrate: pages('vellumcrate-entry'), zph: pages('zephra-entry') },
    quillmere_ver: {
      mac: { ...pages('download-mac'), ver: ownPagesVersion === null ? '9.8.7' : ownPagesVersion },
      win: { ...pages('download-win'), ver: ownPagesVersion === null ? '6.5.4' : ownPagesVersion },
    },
    license: pages('license'),
    help: pages('help'),
    opnsource: pages('opensource'),
  }, record);
});

// ---- web pages ----

const PAGE_TEXTS = {
  en: {
    license: ['Terms of use', 'These are the terms of use of the test service.', 'Details', 'license-details'],
    'license-details': ['Terms of use: details', 'The details of the terms of use.', 'Back to the terms', 'license'],
  },
  ja: {
    license: ['利用規約', 'テストサービスの利用規約です。', '詳細', 'license-details'],
    'license-details': ['利用規約の詳細', '利用規約の詳細です。', '利用規約に戻る', 'license'],
  },
};

function servePage(res, language, name) {
  const known = PAGE_TEXTS[language][name];
  const [title, body, linkText, linkTarget] = known || [name, name, null, null];
  const link = linkText ? `<p><a id="link" href="${linkTarget}.html">${linkText}</a></p>` : '';
  const html = `<!DOCTYPE html><html lang="${language}"><head><meta charset="utf-8"><title>${title}</title>` +
    '<style>body { font-family: sans-serif; margin: 1.5em; }</style></head>' +
    `<body><h1>${title}</h1><p>${body}</p>${link}</body></html>`;
  send(res, 200, 'text/html; charset=utf-8', html);
}

function handlePage(req, res) {
  const match = /^\/pages\/(en|ja)\/([a-z0-9-]+)\.html$/.exec(splitTarget(req.url)[0]);
  if (!match || req.method !== 'GET') {
    send(res, 404, 'text/plain; charset=utf-8', 'no such page');
    return;
  }
  servePage(res, match[1], match[2]);
}

// ---- activities, sessions and feedback ----

let activities = [];
let sessionSeconds = 3600;
resetHooks.push(() => {
  activities = [];
  sessionSeconds = 3600;
});

// The raw "Authorization" field names a user of the table.
function authorized(req) {
  const token = req.headers.authorization;
  return token !== undefined && users.some(u => u.user && u.user.authorization_token === token);
}

endpoints.set('/notification/put_notify.json', (req, params, res, record) => {
  if (!authorized(req)) return sendServiceError(res, 4007, record);
  const activity = {};
  for (const name of ['room', 'act', 'key', 'value_jp', 'value_en']) {
    if (params.has(name)) activity[name] = params.get(name);
  }
  activities.push(activity);
  sendJson(res, 200, {}, record);
});

endpoints.set('/auth/put_session.json', (req, params, res, record) => {
  if (!authorized(req)) return sendServiceError(res, 4007, record);
  const now = Math.floor(Date.now() / 1000);
  sendJson(res, 200, { current_time: now, login_session_time: now + sessionSeconds }, record);
});

// ---- notification lists ----

let rooms = new Map();  // room -> [event], any order
resetHooks.push(() => {
  rooms = new Map();
});

const isDigits = (text) => typeof text === 'string' && /^[0-9]+$/.test(text);

endpoints.set('/notification/get_notify.json', (req, params, res, record) => {
  if (!authorized(req)) return sendServiceError(res, 4007, record);
  const events = rooms.get(params.get('room')) || [];
  const after = isDigits(params.get('id')) ? BigInt(params.get('id')) : 0n;
  const limit = Math.max(0, Number.parseInt(params.get('limit'), 10) || 0);
  const page = Math.max(1, Number.parseInt(params.get('page'), 10) || 1);
  const newestFirst = events.filter(e => BigInt(e.id) > after).sort((a, b) => {
    const [x, y] = [BigInt(a.id), BigInt(b.id)];
    return x === y ? 0 : (y > x ? 1 : -1);
  });
  const lastId = events.reduce((max, e) => (BigInt(e.id) > max ? BigInt(e.id) : max), 0n);
  // BigInt has no JSON form; the ids of the tests fit a double.
  sendJson(res, 200, { last_id: Number(lastId), notify: newestFirst.slice((page - 1) * limit, page * limit) }, record);
});

endpoints.set('/feedback/send.json', (req, params, res, record) => {
  const body = params.has('body') ? params.get('body') : '';
  sendJson(res, 200, { body, length: [...body].length }, record);
});

// ---- the notification server ----

let io = null;  // made once the HTTP server exists
let enters = [];
resetHooks.push(() => {
  enters = [];
  if (io) io.disconnectSockets(true);
});

function startNotificationServer(httpServer) {
  io = new Server(httpServer, { transports: ['websocket'], serveClient: false });
  io.on('connection', (socket) => {
    socket.on('enter', (payload) => {
      enters.push(payload === undefined ? null : payload);
      const rooms = payload && typeof payload.room === 'string' ? payload.room.split(',') : [];
      for (const room of rooms) if (room !== '') socket.join(room);
    });
  });
}

// ---- control ----

const SCRIPT_ACTIONS = ['respond', 'hold', 'close'];

function readBody(req) {
  return new Promise((resolve, reject) => {
    const chunks = [];
    req.on('data', chunk => chunks.push(chunk));
    req.on('end', () => resolve(Buffer.concat(chunks).toString('utf8')));
    req.on('error', reject);
  });
}

function parseJsonBody(text) {
  if (text === '') return {};
  return JSON.parse(text);
}

// Control routes by "METHOD route": (query as URLSearchParams, body text) -> answer object.
const controls = new Map([
  ['GET log', () => state.log],
  ['DELETE log', () => { state.log = []; return {}; }],
  ['POST log/take', () => { const log = state.log; state.log = []; return log; }],
  ['POST reset', () => {
    for (const entry of state.held) entry.socket.destroy();
    const hooks = resetHooks;
    state = freshState();
    for (const hook of hooks) hook();
    return {};
  }],
  ['POST script', (query, body) => {
    const spec = parseJsonBody(body);
    const action = spec.action === undefined ? 'respond' : spec.action;
    if (!SCRIPT_ACTIONS.includes(action)) throw new Error(`unknown action "${action}"; one of ${SCRIPT_ACTIONS.join(', ')}`);
    // The matching is the S3 server's fault rules'; their own action list is not ours.
    return { id: state.scripts.add({ ...spec, action: 'respond', kind: action }) };
  }],
  ['POST release', (query) => {
    const id = Number(query.get('id'));
    return { released: releaseHeld(entry => entry.ruleId === id) };
  }],
  ['GET held', () => ({ held: state.held.length })],
  ['POST io/emit', (query, body) => {
    const spec = parseJsonBody(body);
    if (typeof spec.event !== 'string') throw new Error('"event" names the event');
    const items = Array.isArray(spec.items) ? spec.items : [];
    const target = typeof spec.room === 'string' ? io.to(spec.room) : io;
    target.emit(spec.event, ...items);
    return {};
  }],
  ['POST io/drop', () => {
    let dropped = 0;
    for (const socket of io.sockets.sockets.values()) {
      socket.conn.close();
      dropped += 1;
    }
    return { dropped };
  }],
  ['GET activities', () => activities],
  ['POST notifies', (query, body) => {
    const spec = parseJsonBody(body);
    if (typeof spec.room !== 'string') throw new Error('"room" names the room');
    if (!Array.isArray(spec.events) || !spec.events.every(e => e && isDigits(e.id))) {
      throw new Error('"events" is a list of events whose "id" is a text of digits');
    }
    rooms.set(spec.room, (rooms.get(spec.room) || []).concat(spec.events));
    return {};
  }],
  ['PUT session', (query) => {
    const seconds = Number(query.get('seconds'));
    if (!Number.isInteger(seconds)) throw new Error('seconds must be a whole number');
    sessionSeconds = seconds;
    return {};
  }],
  ['GET io/state', () => ({ sockets: io.sockets.sockets.size, enters })],
  ['PUT users', (query, body) => {
    const table = parseJsonBody(body);
    if (!Array.isArray(table)) throw new Error('the user table is a list');
    users = table;
    return {};
  }],
]);

async function handleControl(req, res) {
  const [rawPath, rawQuery] = splitTarget(req.url);
  const route = rawPath.slice('/__control/'.length);
  try {
    const body = await readBody(req);
    const control = controls.get(`${req.method} ${route}`);
    if (!control) {
      sendJson(res, 404, { error: `no control call "${req.method} ${route}"` });
      return;
    }
    sendJson(res, 200, await control(new URLSearchParams(rawQuery), body));
  } catch (err) {
    sendJson(res, 400, { error: err.message });
  }
}

// ---- start and stop ----

const server = http.createServer((req, res) => {
  if (req.url.startsWith('/__control/')) {
    handleControl(req, res);
    return;
  }
  if (req.url.startsWith('/pages/')) {
    handlePage(req, res);
    return;
  }
  handleApi(req, res);
});
// Socket.IO answers "/socket.io/" itself and hands every other request on.
startNotificationServer(server);

for (const signal of ['SIGTERM', 'SIGINT', 'SIGHUP']) process.on(signal, () => process.exit(0));
// The test that started us may die without a word: stop when we are handed to another parent.
const parent = process.ppid;
setInterval(() => {
  if (process.ppid !== parent) process.exit(0);
}, 250).unref();

server.listen(0, '127.0.0.1', () => {
  process.stdout.write(`${server.address().port}\n`);
});
