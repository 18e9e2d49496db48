'use strict';
// Mends of s3rver's file store.
// - It answers a PUT (and an uploaded part) once the body has passed its digest step,
//   before the file is fully written: a GET, a listing or a multipart complete right
//   after a large PUT could read a short file. These answer once the write has finished.
// - A multi-delete removes its keys in parallel, and two keys emptying one folder raced
//   in the clean-up of empty folders (ENOENT, answered as 500 with keys half deleted).
// - A joined multipart object gets S3's ETag: the MD5 of the parts' binary MD5s, "-" and
//   the part count, rather than the MD5 of the whole object.

const crypto = require('crypto');
const fs = require('fs');
const path = require('path');
const { Transform } = require('stream');
const FilesystemStore = require('s3rver/lib/stores/filesystem');

function writeDigested(content, filePath) {
  return new Promise((resolve, reject) => {
    const writeStream = fs.createWriteStream(filePath);
    const md5Context = crypto.createHash('md5');
    let totalLength = 0;
    writeStream.on('error', reject);
    writeStream.on('finish', () => resolve([totalLength, md5Context.digest('hex')]));
    if (Buffer.isBuffer(content)) {
      md5Context.update(content);
      totalLength = content.length;
      writeStream.end(content);
      return;
    }
    content
      .on('error', reject)
      .pipe(
        new Transform({
          transform(chunk, encoding, callback) {
            md5Context.update(chunk, encoding);
            totalLength += chunk.length;
            callback(null, chunk);
          },
        }),
      )
      .on('error', reject)
      .pipe(writeStream);
  });
}

FilesystemStore.prototype.putObject = async function putObject(object) {
  const objectPath = this.getResourcePath(object.bucket, object.key, 'object');
  await fs.promises.mkdir(path.dirname(objectPath), { recursive: true });
  const [size, md5] = await writeDigested(object.content, objectPath);
  await this.putMetadata(object.bucket, object.key, object.metadata, md5);
  return { size, md5 };
};

FilesystemStore.prototype.putPart = async function putPart(bucket, uploadId, partNumber, content) {
  const partPath = path.join(this.getResourcePath(bucket, undefined, 'uploads'), uploadId, partNumber.toString());
  await fs.promises.mkdir(path.dirname(partPath), { recursive: true });
  const [size, md5] = await writeDigested(content, partPath);
  await fs.promises.writeFile(`${partPath}.md5`, md5);
  return { size, md5 };
};

const putObjectMultipart = FilesystemStore.prototype.putObjectMultipart;
FilesystemStore.prototype.putObjectMultipart = async function putMultipartWithPartsEtag(bucket, uploadId, parts) {
  const uploadDir = path.join(this.getResourcePath(bucket, undefined, 'uploads'), uploadId);
  const [key, partMd5s] = await Promise.all([
    fs.promises.readFile(path.join(uploadDir, 'key'), 'utf8'),
    Promise.all([...parts].sort((a, b) => a.number - b.number).map(part =>
      fs.promises.readFile(path.join(uploadDir, `${part.number}.md5`), 'utf8'))),
  ]);
  const result = await putObjectMultipart.call(this, bucket, uploadId, parts);
  const joined = crypto.createHash('md5').update(Buffer.concat(partMd5s.map(md5 => Buffer.from(md5.trim(), 'hex'))));
  const etag = `${joined.digest('hex')}-${partMd5s.length}`;
  await fs.promises.writeFile(this.getResourcePath(bucket, key, 'object.md5'), etag);
  return { ...result, md5: etag };
};

const ignoreCodes = (...codes) => (err) => {
  if (!codes.includes(err.code)) throw err;
};

FilesystemStore.prototype.deleteObject = async function deleteObject(bucket, key) {
  await Promise.all(
    ['object', 'object.md5', 'metadata.json'].map((kind) =>
      fs.promises.unlink(this.getResourcePath(bucket, key, kind)).catch(ignoreCodes('ENOENT')),
    ),
  );
  // Remove the folders the key leaves empty; another delete may be doing the same.
  const bucketPath = this.getBucketPath(bucket);
  const parts = key.split('/');
  parts.pop();
  while (parts.length) {
    const folder = path.join(bucketPath, ...parts);
    const entries = await fs.promises.readdir(folder).catch((err) => {
      if (err.code === 'ENOENT' || err.code === 'ENOTDIR') return null;
      throw err;
    });
    if (entries === null || entries.length) break;
    await fs.promises.rmdir(folder).catch(ignoreCodes('ENOENT', 'ENOTEMPTY'));
    parts.pop();
  }
};
