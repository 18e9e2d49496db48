#!/usr/bin/env node
'use strict';
/*
 * The S3 server of the tests: s3rver 3.7.1 with one middleware of ours in front of all of
 * s3rver's own, because s3rver alone accepts what Amazon S3 refuses.
 *
 * Start: node s3server.js. It listens on 127.0.0.1, port 0, prints the port as its first line,
 * keeps its data in a fresh temporary folder that goes when it exits (or, with S3SERVER_DATA_DIR
 * set, in that folder, which stays), and exits on SIGTERM,
 * SIGINT, SIGHUP and when its parent process goes. Keys: access key "S3RVER", secret "S3RVER"
 * (s3rver's account). The service endpoint is "localhost": "s3.localhost:<port>" and
 * "s3-<region>.localhost:<port>" are path-style hosts; buckets always travel in the path.
 *
 * What the middleware adds to s3rver:
 * - Version 4 header signatures are signed again with @smithy/signature-v4 (the raw path as
 *   sent, the client's SignedHeaders list, x-amz-content-sha256 as sent): a mismatch is 403
 *   SignatureDoesNotMatch with StringToSign and CanonicalRequest in the error document; host and
 *   every x-amz-* header must be signed. Version 2 signatures (header, with x-amz-date or Date,
 *   and query) are checked here for every request, with the raw path as the resource (so a
 *   multiple delete signs "/<bucket>/?delete"). Either version refuses, as
 *   SignatureDoesNotMatch, a raw path that is not in S3's canonical encoding (decoding it and
 *   encoding it again byte by byte must give it back: "%65" for "e" or "%2F" for "/" fail).
 * - Requests without any signature may only read objects whose ACL grants AllUsers READ.
 * - x-amz-content-sha256 (when a digest) and Content-MD5 (when sent) are checked against the
 *   body: 400 XAmzContentSHA256Mismatch, 400 InvalidDigest, 400 BadDigest. POST ?delete
 *   needs Content-MD5.
 * - Every answer carries x-amz-request-id, every error document a RequestId and a HostId.
 * - Listing version 1 (prefix, marker, delimiter, max-keys) is answered here, in UTF-8 key
 *   order, counting common prefixes against max-keys, with NextMarker when delimited.
 * - GET ?location answers the bucket's region (set by control or by the LocationConstraint of
 *   the create request; empty by default). A create request that names "us-east-1" as its
 *   LocationConstraint is 400 InvalidLocationConstraint, as on Amazon S3.
 * - Object ACLs are kept: GET ?acl answers a proper AccessControlPolicy, PUT ?acl takes one (or
 *   a canned x-amz-acl), a PUT of the object resets it (x-amz-acl or private).
 * - Multipart: DELETE ?uploadId aborts (204, recorded); an unknown upload id is 404
 *   NoSuchUpload; complete checks part order, part ETags and the 5 MiB minimum of all but
 *   the last part; the joined object's ETag is S3's: MD5 of the parts' MD5s, "-", part count.
 * - XML answers of s3rver get the S3 namespace.
 *
 * Control API: plain HTTP on the same port under "/__control/", never signature-checked,
 * never logged. Answers are JSON; a refused control call is 400 {"error": "..."}.
 *   GET    /__control/log              the request log, oldest first: [{seq, requestId, method,
 *                                      host, clientPort (the client's TCP port: one per
 *                                      connection), path (raw, as sent), query (raw), headers
 *                                      (lower-case name -> value, repeats joined by ","),
 *                                      bodySize, bodySha256, bodyText (bodies up to 64 KiB that
 *                                      are UTF-8), status, fault (rule id or 0)}]
 *   DELETE /__control/log              empties the log
 *   GET    /__control/aborts           aborted multipart uploads: [{bucket, key, uploadId}]
 *   PUT    /__control/pagesize?size=N  caps every listing page at N entries (0: no cap)
 *   PUT    /__control/region?bucket=B&region=R   the bucket's LocationConstraint (R may be empty)
 *   PUT    /__control/bucket?name=B    creates a bucket (a fixture; no error if it exists)
 *   PUT    /__control/object?bucket=B&key=K[&contentType=T]   stores the body as an object
 *   POST   /__control/objects?bucket=B  stores many objects: [{"key": K, "data": text,
 *                                      "modified": seconds since 1970 (optional; the listing's
 *                                      LastModified, else the time stored)}, ...]
 *   POST   /__control/faults           adds a fault rule (JSON body, below) -> {"id": n}
 *   GET    /__control/faults           the rules with their counters
 *   DELETE /__control/faults           removes every rule and drops every stalled connection
 *   POST   /__control/release          finishes every answer a "stall" rule holds (the rest of
 *                                      its head and body); the connections stay open
 *   POST   /__control/reset            all of the above back to the start; stored data stays
 * A fault rule: {"method": "PUT", "path": "<regex on the raw path>", "query": "<regex on the
 * raw query>", "nth": 1, "times": 1, "action": ..., ...}. Method, path and query are optional
 * filters. The rule counts the matching requests from its creation, before any check, and
 * fires on match number nth up to nth + times - 1 (times 0: every match from nth on); when
 * several rules fire, the oldest acts. Actions:
 *   "error"        answers status (default 500) with an S3 error document of code (default
 *                  "InternalError") and message, as contentType (default "application/xml",
 *                  sent as given); the request is not carried out
 *   "error200"     answers 200 with an S3 error document of code and message (and contentType);
 *                  not carried out
 *   "errorUnread"  like "error", but answered before the request body is read, and then the
 *                  connection is closed
 *   "respond"      answers status (any, e.g. 299), contentType and body (text) verbatim,
 *                  with no error document; not carried out
 *   "dropDate"     carries the request out and answers without a Date header
 *   "stall"        carries the request out, sends the head and the first "after" bytes of the
 *                  body (default 0; -1 sends nothing at all), then holds the connection
 *   "stallRequest" never reads the request body and never answers
 *   "cut"          like "stall", but closes the connection after the "after" bytes
 */

const crypto = require('crypto');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { PassThrough } = require('stream');
const xmlParser = require('fast-xml-parser');
const S3rver = require('s3rver');
const AWSAccount = require('s3rver/lib/models/account');
const S3Object = require('s3rver/lib/models/object');
const { METHODS: BUCKET_SUBRESOURCES } = require('s3rver/lib/controllers/bucket');

const { cannedAcl, parsePolicy, policyDocument, allowsAnonymousRead } = require('./s3server/acl');
const {
  S3_NAMESPACE, XML_DECLARATION, S3ServerError, errorDocument, escapeXml,
} = require('./s3server/errors');
const { FaultRules } = require('./s3server/faults');
const { listObjectsV1 } = require('./s3server/listing');
const {
  isVersion4, verifyVersion4, isVersion2, isVersion2Query, verifyVersion2, headerValues, decodeURIComponentSafe,
} = require('./s3server/signature');
require('./s3server/store');

const CONTROL_PREFIX = '/__control/';
const HOST_ID = crypto.randomBytes(24).toString('base64');
const OWNER = AWSAccount.DUMMY_ACCOUNT;
const MIN_PART_SIZE = 5 * 1024 * 1024;
const MAX_PART_NUMBER = 10000;
const LOGGED_BODY_TEXT_LIMIT = 64 * 1024;

function freshState() {
  return {
    pageSize: 0,
    faults: new FaultRules(),
    log: [],
    seq: 0,
    aborts: [],
    regions: new Map(),
  };
}

let state = freshState();
// Kept across a reset: they mirror stored data.
const uploads = new Map(); // upload id -> {bucket, key, acl, parts: Map(number -> {etag, size})}
const acls = new Map(); // bucket + "\0" + key -> grants
const heldSockets = new Set();
// Socket held by a "stall" rule -> sends the rest of its answer.
const heldAnswers = new Map();

function secretFor(accessKeyId) {
  const account = AWSAccount.registry.get(accessKeyId);
  return account ? account.accessKeys.get(accessKeyId) : undefined;
}

// ---- the request target, taken apart without normalising anything ----

const decode = decodeURIComponentSafe;

function splitTarget(url) {
  const q = url.indexOf('?');
  return q < 0 ? { rawPath: url, rawQuery: '' } : { rawPath: url.slice(0, q), rawQuery: url.slice(q + 1) };
}

function queryPairs(rawQuery) {
  return rawQuery.split('&').filter(p => p !== '').map(p => {
    const eq = p.indexOf('=');
    return eq < 0 ? [decode(p), ''] : [decode(p.slice(0, eq)), decode(p.slice(eq + 1))];
  });
}

function firstValues(pairs) {
  const query = {};
  for (const [name, value] of pairs) {
    if (!(name in query)) query[name] = value;
  }
  return query;
}

function resource(rawPath) {
  const rest = rawPath.replace(/^\/+/, '');
  const slash = rest.indexOf('/');
  if (slash < 0) return { bucket: decode(rest), key: '' };
  return { bucket: decode(rest.slice(0, slash)), key: decode(rest.slice(slash + 1)) };
}

function aclKey(bucket, key) {
  return `${bucket}\0${key}`;
}

// ---- bodies ----

function readBody(stream) {
  return new Promise((resolve, reject) => {
    const chunks = [];
    stream.on('data', chunk => chunks.push(chunk));
    stream.on('end', () => resolve(Buffer.concat(chunks)));
    stream.on('error', reject);
  });
}

async function answerBytes(body) {
  if (body === undefined || body === null) return Buffer.alloc(0);
  if (Buffer.isBuffer(body)) return body;
  if (typeof body === 'string') return Buffer.from(body);
  if (typeof body.pipe === 'function') return readBody(body);
  return Buffer.from(JSON.stringify(body));
}

// s3rver reads the body from ctx.req itself; it gets the bytes read here again.
function replayBody(ctx, body) {
  const original = ctx.req;
  const replay = new PassThrough();
  replay.end(body);
  for (const field of ['headers', 'rawHeaders', 'method', 'url', 'httpVersion', 'socket']) {
    replay[field] = original[field];
  }
  ctx.req = replay;
}

function utf8Text(body) {
  if (body.length > LOGGED_BODY_TEXT_LIMIT) return undefined;
  const text = body.toString('utf8');
  return Buffer.from(text, 'utf8').equals(body) ? text : undefined;
}

function holdSocket(socket) {
  heldSockets.add(socket);
  socket.once('close', () => {
    heldSockets.delete(socket);
    heldAnswers.delete(socket);
  });
}

function releaseHeldSockets() {
  for (const socket of heldSockets) socket.destroy();
  heldSockets.clear();
  heldAnswers.clear();
}

function finishHeldAnswers() {
  const finishers = [...heldAnswers.entries()];
  heldAnswers.clear();
  for (const [socket, finish] of finishers) {
    heldSockets.delete(socket);
    finish();
  }
  return finishers.length;
}

// ---- checks ----

async function authenticate(ctx, t) {
  const authorization = ctx.get('Authorization');
  if (isVersion4(authorization)) {
    await verifyVersion4(ctx.req, t.rawPath, t.pairs, secretFor);
    return;
  }
  if (isVersion2(authorization) || (!authorization && isVersion2Query(t.pairs))) {
    verifyVersion2(ctx.req, t.rawPath, t.pairs, secretFor);
    return;
  }
  if (authorization || 'X-Amz-Algorithm' in t.query) return; // s3rver's
  const reading = ctx.method === 'GET' || ctx.method === 'HEAD';
  const grants = t.key && !Object.keys(t.query).length && acls.get(aclKey(t.bucket, t.key));
  if (!reading || !grants || !allowsAnonymousRead(grants)) {
    throw new S3ServerError('AccessDenied', 'Access Denied');
  }
}

function checkDigests(ctx, t, body) {
  const sha = ctx.get('x-amz-content-sha256');
  if (/^[0-9a-fA-F]{64}$/.test(sha)) {
    const actual = crypto.createHash('sha256').update(body).digest('hex');
    if (actual !== sha.toLowerCase()) {
      throw new S3ServerError('XAmzContentSHA256Mismatch',
        "The provided 'x-amz-content-sha256' header does not match what was computed.",
        { ClientComputedContentSHA256: sha, S3ComputedContentSHA256: actual });
    }
  }
  const md5 = ctx.get('Content-MD5');
  if (ctx.req.headers['content-md5'] !== undefined) {
    const given = /^[A-Za-z0-9+/]{22}==$/.test(md5) ? Buffer.from(md5, 'base64') : null;
    if (!given || given.length !== 16) {
      throw new S3ServerError('InvalidDigest', 'The Content-MD5 you specified was invalid.',
        { 'Content-MD5': md5 });
    }
    const actual = crypto.createHash('md5').update(body).digest();
    if (!actual.equals(given)) {
      throw new S3ServerError('BadDigest', 'The Content-MD5 you specified did not match what we received.',
        { ExpectedDigest: md5, CalculatedDigest: actual.toString('base64') });
    }
  } else if (ctx.method === 'POST' && t.key === '' && 'delete' in t.query) {
    throw new S3ServerError('InvalidRequest', 'Missing required header for this request: Content-MD5');
  }
}

async function ensureBucket(store, bucket) {
  if (!(await store.getBucket(bucket))) {
    throw new S3ServerError('NoSuchBucket', 'The specified bucket does not exist', { BucketName: bucket });
  }
}

async function ensureObject(store, bucket, key) {
  await ensureBucket(store, bucket);
  if (!(await store.existsObject(bucket, key))) {
    throw new S3ServerError('NoSuchKey', 'The specified key does not exist.', { Key: key });
  }
}

function parseXmlBody(body) {
  const xml = body.toString('utf8');
  if (xmlParser.validate(xml) !== true) {
    throw new S3ServerError('MalformedXML',
      'The XML you provided was not well-formed or did not validate against our published schema.');
  }
  return xmlParser.parse(xml, { parseNodeValue: false, ignoreNameSpace: true });
}

function knownUpload(t) {
  const upload = uploads.get(t.query.uploadId);
  if (!upload || upload.bucket !== t.bucket || upload.key !== t.key) {
    throw new S3ServerError('NoSuchUpload',
      'The specified upload does not exist. The upload ID may be invalid, or the upload may have been aborted or completed.',
      { UploadId: t.query.uploadId });
  }
  return upload;
}

function checkCompleteParts(upload, uploadId, body) {
  const doc = parseXmlBody(body);
  const list = doc.CompleteMultipartUpload;
  const parts = list && typeof list === 'object' ? [].concat(list.Part || []) : [];
  if (!parts.length) {
    throw new S3ServerError('MalformedXML',
      'The XML you provided was not well-formed or did not validate against our published schema.');
  }
  const unquote = etag => String(etag).replace(/"/g, '');
  const numbers = parts.map(part => Number(part.PartNumber));
  if (numbers.some((number, i) => !Number.isInteger(number) || (i > 0 && number <= numbers[i - 1]))) {
    throw new S3ServerError('InvalidPartOrder',
      'The list of parts was not in ascending order. The parts list must be specified in order by part number.',
      { UploadId: uploadId });
  }
  parts.forEach((part, index) => {
    const stored = upload.parts.get(numbers[index]);
    if (!stored || unquote(stored.etag) !== unquote(part.ETag)) {
      throw new S3ServerError('InvalidPart',
        'One or more of the specified parts could not be found. The part may not have been uploaded, ' +
          "or the specified entity tag may not match the part's entity tag.",
        { UploadId: uploadId, PartNumber: numbers[index], ETag: part.ETag });
    }
    if (index < parts.length - 1 && stored.size < MIN_PART_SIZE) {
      throw new S3ServerError('EntityTooSmall', 'Your proposed upload is smaller than the minimum allowed object size.',
        { ProposedSize: stored.size, MinSizeAllowed: MIN_PART_SIZE, PartNumber: numbers[index], ETag: part.ETag });
    }
  });
}

// ---- the operations answered or followed up here ----

function succeeded(ctx) {
  return ctx.status >= 200 && ctx.status < 300;
}

function answerXml(ctx, xml) {
  ctx.status = 200;
  ctx.type = 'application/xml';
  ctx.body = xml;
}

async function serveBucket(ctx, next, t, body) {
  const store = ctx.app.store;
  const subresource = Object.keys(t.query).find(name => BUCKET_SUBRESOURCES.includes(name));
  if (ctx.method === 'GET' && subresource === 'location') {
    await ensureBucket(store, t.bucket);
    const region = state.regions.get(t.bucket) || '';
    return answerXml(ctx, XML_DECLARATION +
      `<LocationConstraint xmlns="${S3_NAMESPACE}">${escapeXml(region)}</LocationConstraint>`);
  }
  if (ctx.method === 'GET' && !subresource && t.query['list-type'] !== '2') {
    await ensureBucket(store, t.bucket);
    return answerXml(ctx, await listObjectsV1(store, OWNER, t.bucket, t.query, state.pageSize));
  }
  if (ctx.method === 'PUT' && !subresource) {
    let region;
    if (body.length) {
      const config = parseXmlBody(body).CreateBucketConfiguration;
      region = config && typeof config === 'object' ? config.LocationConstraint : undefined;
    }
    // Amazon S3 takes us-east-1 only as the absence of a constraint.
    if (region === 'us-east-1') {
      throw new S3ServerError('InvalidLocationConstraint', 'The specified location-constraint is not valid',
        { LocationConstraint: region }, 400);
    }
    await next();
    if (succeeded(ctx) && region !== undefined) state.regions.set(t.bucket, String(region));
    return;
  }
  await next();
  if (!succeeded(ctx)) return;
  if (ctx.method === 'DELETE' && !subresource) {
    state.regions.delete(t.bucket);
    for (const name of acls.keys()) {
      if (name.startsWith(aclKey(t.bucket, ''))) acls.delete(name);
    }
    for (const [id, upload] of uploads) {
      if (upload.bucket === t.bucket) uploads.delete(id);
    }
  } else if (ctx.method === 'POST' && subresource === 'delete') {
    const request = parseXmlBody(body).Delete;
    for (const object of [].concat((request && request.Object) || [])) {
      acls.delete(aclKey(t.bucket, String(object.Key)));
    }
  }
}

async function serveObjectAcl(ctx, t, body) {
  const store = ctx.app.store;
  await ensureObject(store, t.bucket, t.key);
  const name = aclKey(t.bucket, t.key);
  if (ctx.method === 'GET') {
    return answerXml(ctx, policyDocument(OWNER, acls.get(name) || cannedAcl('private', OWNER)));
  }
  const canned = ctx.get('x-amz-acl');
  if (body.length && canned) {
    throw new S3ServerError('UnexpectedContent', 'This request does not support content', {}, 400);
  }
  if (!body.length && !canned) {
    throw new S3ServerError('MissingSecurityHeader', 'Your request was missing a required header', {
      MissingHeaderName: 'x-amz-acl',
    }, 400);
  }
  acls.set(name, body.length ? parsePolicy(body, OWNER) : cannedAcl(canned, OWNER));
  ctx.status = 200;
  ctx.body = '';
}

async function abortUpload(ctx, t) {
  const upload = knownUpload(t);
  const folder = path.join(ctx.app.store.getResourcePath(t.bucket, undefined, 'uploads'), t.query.uploadId);
  fs.rmSync(folder, { recursive: true, force: true });
  uploads.delete(t.query.uploadId);
  state.aborts.push({ bucket: upload.bucket, key: upload.key, uploadId: t.query.uploadId });
  ctx.status = 204;
}

async function serveObject(ctx, next, t, body) {
  const method = ctx.method;
  const has = name => Object.prototype.hasOwnProperty.call(t.query, name);
  if (has('acl') && (method === 'GET' || method === 'PUT')) return serveObjectAcl(ctx, t, body);
  if (method === 'DELETE' && has('uploadId')) return abortUpload(ctx, t);

  if (method === 'PUT' && has('uploadId')) {
    const upload = knownUpload(t);
    const number = Number(t.query.partNumber);
    if (!/^\d+$/.test(t.query.partNumber || '') || number < 1 || number > MAX_PART_NUMBER) {
      throw new S3ServerError('InvalidArgument', 'Part number must be an integer between 1 and 10000, inclusive',
        { ArgumentName: 'partNumber', ArgumentValue: t.query.partNumber });
    }
    await next();
    if (succeeded(ctx)) upload.parts.set(number, { etag: ctx.response.get('ETag'), size: body.length });
    return;
  }
  if (method === 'POST' && has('uploadId')) {
    const upload = knownUpload(t);
    checkCompleteParts(upload, t.query.uploadId, body);
    await next();
    if (succeeded(ctx)) {
      uploads.delete(t.query.uploadId);
      acls.set(aclKey(t.bucket, t.key), cannedAcl(upload.acl, OWNER));
    }
    return;
  }
  if (method === 'POST' && has('uploads')) {
    const acl = ctx.get('x-amz-acl') || undefined;
    cannedAcl(acl, OWNER);
    await next();
    const id = succeeded(ctx) && /<UploadId>([^<]+)<\/UploadId>/.exec(String(ctx.body));
    if (id) uploads.set(id[1], { bucket: t.bucket, key: t.key, acl, parts: new Map() });
    return;
  }
  const plain = !Object.keys(t.query).some(name => BUCKET_SUBRESOURCES.includes(name) || name === 'uploadId' ||
    name === 'tagging');
  if (method === 'PUT' && plain) {
    const acl = ctx.get('x-amz-acl') || undefined;
    cannedAcl(acl, OWNER);
    await next();
    if (succeeded(ctx)) acls.set(aclKey(t.bucket, t.key), cannedAcl(acl, OWNER));
    return;
  }
  await next();
  if (method === 'DELETE' && plain && succeeded(ctx)) acls.delete(aclKey(t.bucket, t.key));
}

// s3rver writes a namespace of its own invention, or none.
function fixNamespace(ctx) {
  if (typeof ctx.body !== 'string' || !/xml/.test(ctx.type)) return;
  ctx.body = ctx.body
    .replace('xmlns="http://doc.s3.amazonaws.com/2006-03-01/"', `xmlns="${S3_NAMESPACE}"`)
    .replace(/^(<\?xml[^>]*\?>\s*)<([A-Za-z]+)(\s[^>]*)?>/, (whole, declaration, root, attributes = '') =>
      root === 'Error' || attributes.includes('xmlns=') ? whole
        : `${declaration}<${root} xmlns="${S3_NAMESPACE}"${attributes}>`);
}

function renderError(ctx, err, requestId, contentType = 'application/xml') {
  let code = err && err.code;
  let status = err && err.status;
  if (typeof code !== 'string' || !Number.isInteger(status)) {
    console.error('s3server: internal error:', err);
    code = 'InternalError';
    status = 500;
  }
  const message = status === 500 && code === 'InternalError'
    ? 'We encountered an internal error. Please try again.' : err.message;
  for (const name of ctx.res.getHeaderNames()) {
    if (name !== 'x-amz-request-id' && name !== 'x-amz-id-2') ctx.res.removeHeader(name);
  }
  ctx.status = status;
  ctx.body = errorDocument(code, message, err.detail, requestId, HOST_ID);
  // Set as given: Koa's type setter would add a charset to text/xml.
  ctx.set('Content-Type', contentType);
}

function faultError(rule, status) {
  return new S3ServerError(rule.code || 'InternalError',
    rule.message || 'We encountered an internal error. Please try again.', {}, status);
}

// The error answer of an "errorUnread" rule, sent before the request body is read; the
// connection closes after it, as a server that refuses an upload early does.
function errorUnread(ctx, rule, requestId) {
  const body = Buffer.from(errorDocument(rule.code || 'InternalError',
    rule.message || 'We encountered an internal error. Please try again.', {}, requestId, HOST_ID));
  ctx.respond = false;
  ctx.res.statusCode = rule.status || 500;
  ctx.res.setHeader('Content-Type', rule.contentType || 'application/xml');
  ctx.res.setHeader('Content-Length', body.length);
  ctx.res.setHeader('Connection', 'close');
  ctx.res.end(body, () => ctx.req.socket.destroy());
}

function applyAnswerFault(ctx, rule, requestId) {
  switch (rule.action) {
    case 'error':
      renderError(ctx, faultError(rule, rule.status || 500), requestId, rule.contentType || undefined);
      return true;
    case 'error200':
      renderError(ctx, faultError(rule, 200), requestId, rule.contentType || undefined);
      return true;
    case 'respond': {
      // Written by hand: Koa refuses statuses it does not know, such as 299.
      const body = Buffer.from(rule.body || '');
      ctx.respond = false;
      ctx.res.statusCode = rule.status || 200;
      if (rule.contentType) ctx.res.setHeader('Content-Type', rule.contentType);
      ctx.res.setHeader('Content-Length', body.length);
      ctx.res.end(body);
      return true;
    }
    default:
      return false;
  }
}

// Sends the head and the first `after` bytes of the answer (none at all for -1); then holds
// the connection, or with `cut` closes it once those bytes have gone.
async function partialAnswer(ctx, after, cut) {
  const body = await answerBytes(ctx.body);
  ctx.respond = false;
  const socket = ctx.req.socket;
  // Held at once, so that a release that comes while the bytes are still going finds it.
  if (!cut) holdSocket(socket);
  const sendHead = () => {
    for (const [name, value] of Object.entries(ctx.response.headers)) ctx.res.setHeader(name, value);
    ctx.res.statusCode = ctx.status;
    ctx.res.setHeader('Content-Length', body.length);
    ctx.res.flushHeaders();
  };
  if (after < 0) {
    if (cut) socket.destroy();
    else heldAnswers.set(socket, () => { sendHead(); ctx.res.end(body); });
    return;
  }
  sendHead();
  const part = body.subarray(0, Math.min(Math.max(after, 0), body.length));
  if (!cut) heldAnswers.set(socket, () => ctx.res.end(body.subarray(part.length)));
  ctx.res.write(part, () => {
    if (cut) socket.destroy();
  });
}

async function strictS3(ctx, next) {
  const { rawPath, rawQuery } = splitTarget(ctx.req.url);
  if (rawPath.startsWith(CONTROL_PREFIX)) {
    return control(ctx, rawPath.slice(CONTROL_PREFIX.length), rawQuery);
  }

  const requestId = crypto.randomBytes(8).toString('hex').toUpperCase();
  const record = {
    seq: ++state.seq,
    requestId,
    method: ctx.method,
    host: ctx.req.headers.host || '',
    clientPort: ctx.req.socket.remotePort || 0,
    path: rawPath,
    query: rawQuery,
    headers: Object.fromEntries([...headerValues(ctx.req.rawHeaders)].map(([n, v]) => [n, v.join(',')])),
    bodySize: 0,
    bodySha256: '',
    bodyText: undefined,
    status: 0,
    fault: 0,
  };
  state.log.push(record);
  ctx.set('x-amz-request-id', requestId);
  ctx.set('x-amz-id-2', HOST_ID);

  const rule = state.faults.match(ctx.method, rawPath, rawQuery);
  if (rule) record.fault = rule.id;
  if (rule && rule.action === 'stallRequest') {
    ctx.respond = false;
    holdSocket(ctx.req.socket);
    return;
  }
  if (rule && rule.action === 'errorUnread') {
    errorUnread(ctx, rule, requestId);
    record.status = ctx.res.statusCode;
    return;
  }

  const body = await readBody(ctx.req);
  record.bodySize = body.length;
  record.bodySha256 = crypto.createHash('sha256').update(body).digest('hex');
  record.bodyText = utf8Text(body);
  replayBody(ctx, body);

  const pairs = queryPairs(rawQuery);
  const t = { ...resource(rawPath), rawPath, rawQuery, pairs, query: firstValues(pairs) };
  try {
    await authenticate(ctx, t);
    checkDigests(ctx, t, body);
    if (rule && applyAnswerFault(ctx, rule, requestId)) {
      record.status = ctx.res.statusCode;
      return;
    }
    if (!t.bucket) await next();
    else if (!t.key) await serveBucket(ctx, next, t, body);
    else await serveObject(ctx, next, t, body);
    fixNamespace(ctx);
  } catch (err) {
    renderError(ctx, err, requestId);
  }
  if (rule && rule.action === 'dropDate') ctx.res.sendDate = false;
  if (rule && (rule.action === 'stall' || rule.action === 'cut')) {
    // Logged only once the answer is held, so a release sent after seeing the log finds it.
    const status = ctx.status;
    await partialAnswer(ctx, rule.after === undefined ? 0 : Number(rule.after), rule.action === 'cut');
    record.status = status;
    return;
  }
  record.status = ctx.status;
}

// ---- control ----

async function control(ctx, route, rawQuery) {
  const query = firstValues(queryPairs(rawQuery));
  const body = await readBody(ctx.req);
  const store = ctx.app.store;
  const answer = value => {
    ctx.status = 200;
    ctx.type = 'application/json';
    ctx.body = JSON.stringify(value);
  };
  const need = name => {
    if (!query[name]) throw new Error(`missing query parameter "${name}"`);
    return query[name];
  };
  try {
    switch (`${ctx.method} ${route}`) {
      case 'GET log':
        return answer(state.log);
      case 'DELETE log':
        state.log = [];
        return answer({});
      case 'GET aborts':
        return answer(state.aborts);
      case 'PUT pagesize': {
        const size = Number(need('size'));
        if (!Number.isInteger(size) || size < 0) throw new Error('size must be 0 or more');
        state.pageSize = size;
        return answer({ pageSize: size });
      }
      case 'PUT region':
        state.regions.set(need('bucket'), query.region || '');
        return answer({});
      case 'PUT bucket':
        await store.putBucket(need('name'));
        return answer({});
      case 'PUT object': {
        const bucket = need('bucket');
        const key = need('key');
        await ensureBucket(store, bucket);
        const metadata = { 'content-type': query.contentType || 'binary/octet-stream' };
        await store.putObject(new S3Object(bucket, key, body, metadata));
        acls.set(aclKey(bucket, key), cannedAcl('private', OWNER));
        return answer({});
      }
      case 'POST objects': {
        const bucket = need('bucket');
        await ensureBucket(store, bucket);
        const objects = JSON.parse(body.toString('utf8') || '[]');
        if (!Array.isArray(objects)) throw new Error('the body must be a JSON array');
        for (const { key, data = '', modified } of objects) {
          if (typeof key !== 'string' || !key) throw new Error('every object needs a key');
          if (modified !== undefined && !Number.isFinite(modified)) throw new Error('modified must be a number');
          await store.putObject(new S3Object(bucket, key, Buffer.from(String(data)), {}));
          // The store answers a file's modification time as the object's.
          if (modified !== undefined)
            await fs.promises.utimes(store.getResourcePath(bucket, key, 'object'), modified, modified);
          acls.set(aclKey(bucket, key), cannedAcl('private', OWNER));
        }
        return answer({ stored: objects.length });
      }
      case 'POST faults':
        return answer({ id: state.faults.add(JSON.parse(body.toString('utf8') || '{}')) });
      case 'GET faults':
        return answer(state.faults.describe());
      case 'POST release':
        return answer({ released: finishHeldAnswers() });
      case 'DELETE faults':
        state.faults.clear();
        releaseHeldSockets();
        return answer({});
      case 'POST reset':
        state = freshState();
        releaseHeldSockets();
        return answer({});
      default:
        ctx.status = 404;
        ctx.type = 'application/json';
        ctx.body = JSON.stringify({ error: `no control call "${ctx.method} ${route}"` });
    }
  } catch (err) {
    ctx.status = 400;
    ctx.type = 'application/json';
    ctx.body = JSON.stringify({ error: err.message });
  }
}

// ---- start and stop ----

// A server killed outright (its test crashed) leaves its folder behind; the next one clears it.
function removeOrphanedDataFolders() {
  for (const name of fs.readdirSync(os.tmpdir())) {
    const owner = /^s3server-(\d+)-/.exec(name);
    if (!owner) continue;
    try {
      process.kill(Number(owner[1]), 0);
    } catch (err) {
      if (err.code === 'ESRCH') fs.rmSync(path.join(os.tmpdir(), name), { recursive: true, force: true });
    }
  }
}

async function main() {
  removeOrphanedDataFolders();
  // S3SERVER_DATA_DIR keeps the data in that folder, beyond this process (a bench reuses it).
  const keptDir = process.env.S3SERVER_DATA_DIR;
  const dataDir = keptDir || fs.mkdtempSync(path.join(os.tmpdir(), `s3server-${process.pid}-`));
  if (keptDir) fs.mkdirSync(keptDir, { recursive: true });
  else process.on('exit', () => fs.rmSync(dataDir, { recursive: true, force: true }));
  for (const signal of ['SIGTERM', 'SIGINT', 'SIGHUP']) process.on(signal, () => process.exit(0));
  // The test that started us may die without a word: stop when we are handed to another parent.
  const parent = process.ppid;
  setInterval(() => {
    if (process.ppid !== parent) process.exit(0);
  }, 250).unref();

  const app = new S3rver({
    address: '127.0.0.1',
    port: 0,
    silent: true,
    directory: dataDir,
    serviceEndpoint: 'localhost',
    vhostBuckets: false,
    // Every header and version 2 query signature has been checked in front of s3rver, which
    // would refuse good version 2 ones (a Date header, a path that ends in "/").
    allowMismatchedSignatures: true,
  });
  // Ahead of everything of s3rver's, including its error handler and XML writer.
  app.middleware.unshift(strictS3);
  const { port } = await app.run();
  process.stdout.write(`${port}\n`);
}

main().catch(err => {
  console.error('s3server:', err);
  process.exit(1);
});
