'use strict';
// Checks version 4 header signatures by signing the request again with the AWS SDK's own
// signer (s3rver only looks the access key up). The request is taken as it came over the
// wire: the raw path, the headers the client says it signed and x-amz-content-sha256 as sent.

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
  if (secretAccessKey === undefined) {
    throw new S3ServerError('InvalidAccessKeyId',
      'The AWS Access Key Id you provided does not exist in our records.',
      { AWSAccessKeyId: auth.accessKeyId });
  }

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
  throw new S3ServerError('SignatureDoesNotMatch',
    'The request signature we calculated does not match the signature you provided. ' +
      'Check your key and signing method.',
    {
      AWSAccessKeyId: auth.accessKeyId,
      StringToSign: stringToSign,
      SignatureProvided: auth.signature,
      CanonicalRequest: canonicalRequest,
    });
}

module.exports = { isVersion4, verifyVersion4, headerValues };
