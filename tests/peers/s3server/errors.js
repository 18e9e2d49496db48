'use strict';
// S3 error values and the XML texts shared by the test server's handlers.

const S3_NAMESPACE = 'http://s3.amazonaws.com/doc/2006-03-01/';
const XSI_NAMESPACE = 'http://www.w3.org/2001/XMLSchema-instance';
const XML_DECLARATION = '<?xml version="1.0" encoding="UTF-8"?>\n';

const STATUS = {
  AccessDenied: 403,
  AuthorizationHeaderMalformed: 400,
  BadDigest: 400,
  EntityTooSmall: 400,
  InternalError: 500,
  InvalidAccessKeyId: 403,
  InvalidArgument: 400,
  InvalidDigest: 400,
  InvalidLocationConstraint: 400,
  InvalidPart: 400,
  InvalidPartOrder: 400,
  InvalidRequest: 400,
  MalformedACLError: 400,
  MalformedXML: 400,
  NoSuchBucket: 404,
  NoSuchKey: 404,
  NoSuchUpload: 404,
  RequestTimeTooSkewed: 403,
  ServiceUnavailable: 503,
  SignatureDoesNotMatch: 403,
  SlowDown: 503,
  XAmzContentSHA256Mismatch: 400,
};

class S3ServerError extends Error {
  constructor(code, message, detail = {}, status = STATUS[code] || 500) {
    super(message);
    this.code = code;
    this.detail = detail;
    this.status = status;
  }
}

function escapeXml(value) {
  return String(value).replace(/[&<>"']/g, ch => ({
    '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&apos;',
  })[ch]);
}

// One element per detail entry, in the order given, as S3 writes them.
function errorDocument(code, message, detail, requestId, hostId) {
  const details = Object.entries(detail || {})
    .filter(([, value]) => value !== undefined && value !== null)
    .map(([name, value]) => `<${name}>${escapeXml(value)}</${name}>`)
    .join('');
  return XML_DECLARATION +
    `<Error><Code>${escapeXml(code)}</Code><Message>${escapeXml(message)}</Message>` +
    `${details}<RequestId>${requestId}</RequestId><HostId>${hostId}</HostId></Error>`;
}

module.exports = {
  S3_NAMESPACE,
  XSI_NAMESPACE,
  XML_DECLARATION,
  S3ServerError,
  escapeXml,
  errorDocument,
};
