'use strict';
// Object listing version 1, answered here rather than by s3rver: s3rver walks its folders in
// file-name order (so "a-b" comes after "a/x" and a marker can skip keys), does not count
// common prefixes against max-keys and writes a wrong namespace.

const fs = require('fs');
const path = require('path');

const { S3_NAMESPACE, XML_DECLARATION, S3ServerError, escapeXml } = require('./errors');

const OBJECT_SUFFIX = '._S3rver_object';
const UPLOADS_FOLDER = '._S3rver_uploads';
const MAX_KEYS = 1000;

// S3 orders keys by their UTF-8 bytes.
function compareKeys(a, b) {
  return Buffer.compare(Buffer.from(a, 'utf8'), Buffer.from(b, 'utf8'));
}

function storedKeys(bucketPath) {
  const keys = [];
  const walk = relative => {
    const folder = path.join(bucketPath, relative);
    for (const entry of fs.readdirSync(folder, { withFileTypes: true })) {
      const name = relative ? `${relative}/${entry.name}` : entry.name;
      if (entry.isDirectory()) {
        if (!(relative === '' && entry.name === UPLOADS_FOLDER)) walk(name);
      } else if (entry.name.endsWith(OBJECT_SUFFIX)) {
        keys.push(name.slice(0, -OBJECT_SUFFIX.length));
      }
    }
  };
  walk('');
  // Each key's bytes made once, not once per comparison: buckets of 100,000 keys are listed.
  return keys.map(key => [Buffer.from(key, 'utf8'), key])
    .sort((a, b) => Buffer.compare(a[0], b[0]))
    .map(([, key]) => key);
}

function maxKeysOf(query, pageCap) {
  let maxKeys = MAX_KEYS;
  if (query['max-keys'] !== undefined) {
    if (!/^\d+$/.test(query['max-keys'])) {
      throw new S3ServerError('InvalidArgument',
        'Provided max-keys not an integer or within integer range',
        { ArgumentName: 'max-keys', ArgumentValue: query['max-keys'] });
    }
    maxKeys = Math.min(MAX_KEYS, Number(query['max-keys']));
  }
  return pageCap > 0 ? Math.min(maxKeys, pageCap) : maxKeys;
}

// The entries of one page: keys and common prefixes in key order, both counted against
// max-keys; a common prefix that sorts at or before the marker was delivered already.
function selectPage(keys, { prefix, marker, delimiter, maxKeys }) {
  const markerBytes = marker ? Buffer.from(marker, 'utf8') : null;
  const afterMarker = text => !markerBytes || Buffer.compare(Buffer.from(text, 'utf8'), markerBytes) > 0;
  // The keys are in order: once one is after the marker, so are all that follow.
  let pastMarker = !markerBytes;
  const entries = [];
  let truncated = false;
  for (const key of keys) {
    if (!key.startsWith(prefix)) continue;
    if (!pastMarker) {
      if (!afterMarker(key)) continue;
      pastMarker = true;
    }
    let entry = { key };
    if (delimiter) {
      const at = key.indexOf(delimiter, prefix.length);
      if (at >= 0) {
        const common = key.slice(0, at + delimiter.length);
        const last = entries[entries.length - 1];
        if ((last && last.prefix === common) || !afterMarker(common)) {
          continue;
        }
        entry = { prefix: common };
      }
    }
    if (entries.length >= maxKeys) {
      truncated = true;
      break;
    }
    entries.push(entry);
  }
  return { entries, truncated };
}

async function listObjectsV1(store, owner, bucket, query, pageCap) {
  const options = {
    prefix: query.prefix || '',
    marker: query.marker || '',
    delimiter: query.delimiter || '',
    maxKeys: maxKeysOf(query, pageCap),
  };
  const { entries, truncated } = selectPage(storedKeys(store.getBucketPath(bucket)), options);

  const keys = entries.filter(entry => entry.key !== undefined).map(entry => entry.key);
  const metadata = await Promise.all(keys.map(key => store.getMetadata(bucket, key)));
  const prefixes = entries.filter(entry => entry.prefix !== undefined)
    .map(entry => `<CommonPrefixes><Prefix>${escapeXml(entry.prefix)}</Prefix></CommonPrefixes>`);
  const contents = keys.map((key, i) => {
    const meta = metadata[i];
    return '<Contents>' +
      `<Key>${escapeXml(key)}</Key>` +
      `<LastModified>${new Date(meta['last-modified']).toISOString()}</LastModified>` +
      `<ETag>${escapeXml(meta.etag)}</ETag>` +
      `<Size>${meta['content-length']}</Size>` +
      `<Owner><ID>${escapeXml(owner.id)}</ID><DisplayName>${escapeXml(owner.displayName)}</DisplayName></Owner>` +
      '<StorageClass>STANDARD</StorageClass></Contents>';
  });
  const last = entries[entries.length - 1];
  const nextMarker = options.delimiter && truncated && last
    ? `<NextMarker>${escapeXml(last.key !== undefined ? last.key : last.prefix)}</NextMarker>`
    : '';
  return XML_DECLARATION +
    `<ListBucketResult xmlns="${S3_NAMESPACE}">` +
    `<Name>${escapeXml(bucket)}</Name>` +
    `<Prefix>${escapeXml(options.prefix)}</Prefix>` +
    `<Marker>${escapeXml(options.marker)}</Marker>` +
    nextMarker +
    `<MaxKeys>${options.maxKeys}</MaxKeys>` +
    (options.delimiter ? `<Delimiter>${escapeXml(options.delimiter)}</Delimiter>` : '') +
    `<IsTruncated>${truncated}</IsTruncated>` +
    contents.join('') + prefixes.join('') +
    '</ListBucketResult>';
}

module.exports = { listObjectsV1, selectPage, compareKeys };
