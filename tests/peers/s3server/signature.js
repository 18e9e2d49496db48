'use strict';
// Checks signatures of both versions here rather than in s3rver, which only looks the key up
// for version 4 and gets version 2 wrong for a Date header or a path ending in "/". Version 4
// is signed again with the AWS SDK's own signer; version 2 (header and query) follows the
// published algorithm. The request is taken as it came over the wire: the raw path, the
// headers the client says it signed and x-amz-content-sha256 as sent. Either version needs the
// raw path in S3's canonical encoding, as S3 rebuilds it from the decoded key.

const crypto = require('crypto');
const { SignatureV4, getCanonicalHeaders } = require('@smithy/signature-v4');

const { S3ServerError } = require('./errors');

const ALGORITHM = 'AWS4-HMAC-SHA256';
const EMPTY_SHA256 =
  'e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855';

class Sha256 {
  constructor(secret) {
    this.hash = secret === undefined
      ? crypto.createHash('sha256')
      : crypto.createHmac('sha256', Buffer.from(secret));
  }

  update(data) {
    this.hash.update(data);
  }

  async digest() {
    return new Uint8Array(this.hash.digest());
  }
}

// S3's encoding: byte by byte, A-Z a-z 0-9 "-" "_" "." "~" kept, "/" kept in a path.
function s3UriEncode(text, keepSlash) {
  let out = '';
  for (const byte of Buffer.from(text, 'utf8')) {
    const c = String.fromCharCode(byte);
    if (/[A-Za-z0-9\-_.~]/.test(c) || (keepSlash && c === '/')) out += c;
    else out += '%' + byte.toString(16).toUpperCase().padStart(2, '0');
  }
  return out;
}

// True when decoding the path and encoding it again gives back the path as sent.
function isCanonicalPath(rawPath) {
  let decoded;
  try {
    decoded = decodeURIComponent(rawPath);
  } catch {
    return false;
  }
  return s3UriEncode(decoded, true) === rawPath;
}

function signatureDoesNotMatch(detail) {
  return new S3ServerError('SignatureDoesNotMatch',
    'The request signature we calculated does not match the signature you provided. ' +
      'Check your key and signing method.',
    detail);
}

function requireCanonicalPath(rawPath, accessKeyId) {
  if (!isCanonicalPath(rawPath)) {
    throw signatureDoesNotMatch({
      AWSAccessKeyId: accessKeyId,
      CanonicalURI: s3UriEncode(decodeURIComponentSafe(rawPath), true),
      PathProvided: rawPath,
    });
  }
}

function decodeURIComponentSafe(text) {
  try {
    return decodeURIComponent(text);
  } catch {
    return text;
  }
}

function unknownAccessKey(accessKeyId) {
  return new S3ServerError('InvalidAccessKeyId',
    'The AWS Access Key Id you provided does not exist in our records.',
    { AWSAccessKeyId: accessKeyId });
}

function isVersion4(authorization) {
  return typeof authorization === 'string' && authorization.startsWith(ALGORITHM + ' ');
}

function malformed(message) {
  return new S3ServerError('AuthorizationHeaderMalformed', message);
}

function parseAuthorization(value) {
  const fields = new Map();
  for (const part of value.slice(ALGORITHM.length + 1).split(',')) {
    const eq = part.indexOf('=');
    if (eq < 0) throw malformed('The authorization header is malformed.');
    fields.set(part.slice(0, eq).trim(), part.slice(eq + 1).trim());
  }
  for (const name of ['Credential', 'SignedHeaders', 'Signature']) {
    if (!fields.get(name)) {
      throw malformed(`The authorization header is malformed; missing ${name}.`);
    }
  }
  const scope = fields.get('Credential').split('/');
  if (scope.length !== 5 || scope[4] !== 'aws4_request') {
    throw malformed('The authorization header is malformed; the Credential is mal-formed.');
  }
  const [accessKeyId, date, region, service] = scope;
  return {
    accessKeyId,
    date,
    region,
    service,
    signedHeaders: fields.get('SignedHeaders').split(';'),
    signature: fields.get('Signature'),
  };
}

// "yyyyMMdd'T'HHmmss'Z'" only; anything else is refused as S3 does.
function parseAmzDate(text) {
  const m = /^(\d{4})(\d{2})(\d{2})T(\d{2})(\d{2})(\d{2})Z$/.exec(text || '');
  if (!m) return null;
  const date = new Date(Date.UTC(+m[1], +m[2] - 1, +m[3], +m[4], +m[5], +m[6]));
  return isNaN(date) ? null : date;
}

function parseHttpDate(text) {
  const date = text ? new Date(text) : null;
  return date && !isNaN(date) ? date : null;
}

// Lower-case name to its values in arrival order (Node folds repeated headers its own way).
function headerValues(rawHeaders) {
  const values = new Map();
  for (let i = 0; i + 1 < rawHeaders.length; i += 2) {
    const name = rawHeaders[i].toLowerCase();
    if (!values.has(name)) values.set(name, []);
    values.get(name).push(rawHeaders[i + 1]);
  }
  return values;
}

function queryObject(pairs) {
  const query = {};
  for (const [name, value] of pairs) {
    if (!Object.prototype.hasOwnProperty.call(query, name)) query[name] = value;
    else if (Array.isArray(query[name])) query[name].push(value);
    else query[name] = [query[name], value];
  }
  return query;
}

// Throws an S3ServerError unless the request carries a valid version 4 signature made with
// a key that secretFor() knows. rawPath is the path exactly as sent; queryPairs the decoded
// query parameters in order.
async function verifyVersion4(req, rawPath, queryPairs, secretFor) {
  const auth = parseAuthorization(req.headers.authorization);
  const secretAccessKey = secretFor(auth.accessKeyId);
  if (secretAccessKey === undefined) throw unknownAccessKey(auth.accessKeyId);
  requireCanonicalPath(rawPath, auth.accessKeyId);

  const values = headerValues(req.rawHeaders);
  const unsigned = [...values.keys()].filter(name =>
    (name === 'host' || name.startsWith('x-amz-')) && !auth.signedHeaders.includes(name));
  if (unsigned.length) {
    throw new S3ServerError('AccessDenied',
      'There were headers present in the request which were not signed',
      { HeadersNotSigned: unsigned.join(', ') });
  }
  // x-amz-date, or else the Date header, gives the request time (as S3 allows).
  const amzDateHeader = (values.get('x-amz-date') || [])[0];
  const signingDate = amzDateHeader !== undefined
    ? parseAmzDate(amzDateHeader)
    : parseHttpDate((values.get('date') || [])[0]);
  if (!signingDate) {
    throw new S3ServerError('AccessDenied',
      'AWS authentication requires a valid Date or x-amz-date header');
  }
  const amzDate = signingDate.toISOString().replace(/[-:]|\.\d{3}/g, '');

  const headers = {};
  for (const name of auth.signedHeaders) {
    if (values.has(name)) headers[name] = values.get(name).map(v => v.trim()).join(',');
  }
  const request = {
    method: req.method,
    protocol: 'http:',
    hostname: 'localhost',
    path: rawPath,
    query: queryObject(queryPairs),
    headers,
  };
  const signer = new SignatureV4({
    credentials: { accessKeyId: auth.accessKeyId, secretAccessKey },
    region: auth.region,
    service: auth.service,
    sha256: Sha256,
    uriEscapePath: false,
    applyChecksum: false,
  });
  // The signer's own steps rather than sign(): sign() would drop a signed Date header.
  const canonicalRequest = signer.createCanonicalRequest(
    request,
    getCanonicalHeaders(request, undefined, new Set(auth.signedHeaders)),
    headers['x-amz-content-sha256'] || EMPTY_SHA256);
  const scope = `${amzDate.slice(0, 8)}/${auth.region}/${auth.service}/aws4_request`;
  const stringToSign = await signer.createStringToSign(amzDate, scope, canonicalRequest, ALGORITHM);
  const expected = await signer.signString(stringToSign, {
    signingDate,
    signingRegion: auth.region,
    signingService: auth.service,
  });
  if (expected === auth.signature && amzDate.slice(0, 8) === auth.date) return;

  // What S3 reports back, so that a failing client test shows where the two sides differ.
  throw signatureDoesNotMatch({
    AWSAccessKeyId: auth.accessKeyId,
    StringToSign: stringToSign,
    SignatureProvided: auth.signature,
    CanonicalRequest: canonicalRequest,
  });
}

// ---- version 2 ----

const V2_SUBRESOURCES = new Set([
  'acl', 'cors', 'delete', 'lifecycle', 'location', 'logging', 'notification', 'partNumber', 'policy',
  'requestPayment', 'restore', 'tagging', 'torrent', 'uploadId', 'uploads', 'versionId', 'versioning',
  'versions', 'website', 'response-cache-control', 'response-content-disposition',
  'response-content-encoding', 'response-content-language', 'response-content-type', 'response-expires',
]);
const V2_SKEW_MS = 15 * 60 * 1000;

function isVersion2(authorization) {
  return typeof authorization === 'string' && authorization.startsWith('AWS ');
}

function isVersion2Query(queryPairs) {
  return queryPairs.some(([name]) => name === 'Signature');
}

// The path as sent and its sub-resources, sorted, values decoded and written raw.
function canonicalizedResource(rawPath, queryPairs) {
  const items = queryPairs
    .filter(([name]) => V2_SUBRESOURCES.has(name))
    .map(([name, value]) => (value === '' ? name : `${name}=${value}`))
    .sort((a, b) => Buffer.compare(Buffer.from(a.split('=')[0]), Buffer.from(b.split('=')[0])));
  return items.length ? `${rawPath}?${items.join('&')}` : rawPath;
}

function canonicalizedAmzHeaders(values) {
  return [...values.keys()]
    .filter(name => name.startsWith('x-amz-'))
    .sort()
    .map(name => `${name}:${values.get(name).map(v => v.replace(/\s*\r?\n\s*/g, ' ').trim()).join(',')}\n`)
    .join('');
}

// Throws an S3ServerError unless the request carries a valid version 2 signature, in the
// Authorization header ("AWS key:signature") or in the query (AWSAccessKeyId, Expires,
// Signature).
function verifyVersion2(req, rawPath, queryPairs, secretFor) {
  const values = headerValues(req.rawHeaders);
  const first = name => (values.get(name) || [])[0] || '';
  const query = new Map(queryPairs);
  let accessKeyId;
  let signature;
  let dateLine;
  if (isVersion2(req.headers.authorization)) {
    const m = /^AWS ([^:\s]+):(\S+)$/.exec(req.headers.authorization);
    if (!m) {
      throw new S3ServerError('InvalidArgument', 'AWS authorization header is invalid.  Expected AwsAccessKeyId:signature',
        { ArgumentName: 'Authorization', ArgumentValue: req.headers.authorization });
    }
    [, accessKeyId, signature] = m;
    // x-amz-date, when present, stands for Date, whose line is then empty.
    const time = values.has('x-amz-date') ? parseAmzDate(first('x-amz-date')) || parseHttpDate(first('x-amz-date'))
      : parseHttpDate(first('date'));
    if (!time) throw new S3ServerError('AccessDenied', 'AWS authentication requires a valid Date or x-amz-date header');
    if (Math.abs(Date.now() - time) > V2_SKEW_MS) {
      throw new S3ServerError('RequestTimeTooSkewed',
        'The difference between the request time and the current time is too large.', {}, 403);
    }
    dateLine = values.has('x-amz-date') ? '' : first('date');
  } else {
    accessKeyId = query.get('AWSAccessKeyId');
    signature = query.get('Signature');
    dateLine = query.get('Expires');
    if (!accessKeyId || !dateLine) {
      throw new S3ServerError('AccessDenied',
        'Query-string authentication requires the Signature, Expires and AWSAccessKeyId parameters');
    }
    if (!/^\d+$/.test(dateLine) || Number(dateLine) * 1000 < Date.now()) {
      throw new S3ServerError('AccessDenied', 'Request has expired', { Expires: dateLine });
    }
  }
  const secretAccessKey = secretFor(accessKeyId);
  if (secretAccessKey === undefined) throw unknownAccessKey(accessKeyId);
  requireCanonicalPath(rawPath, accessKeyId);

  const stringToSign = `${req.method}\n${first('content-md5')}\n${first('content-type')}\n${dateLine}\n` +
    canonicalizedAmzHeaders(values) + canonicalizedResource(rawPath, queryPairs);
  const expected = crypto.createHmac('sha1', secretAccessKey).update(stringToSign, 'utf8').digest('base64');
  if (expected === signature) return;
  throw signatureDoesNotMatch({
    AWSAccessKeyId: accessKeyId,
    StringToSign: stringToSign,
    SignatureProvided: signature,
  });
}

module.exports = {
  isVersion4, verifyVersion4, isVersion2, isVersion2Query, verifyVersion2, headerValues, s3UriEncode,
  decodeURIComponentSafe,
};
