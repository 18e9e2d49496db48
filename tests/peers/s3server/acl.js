'use strict';
// Object access control lists: kept per object in memory, read and written in S3's
// AccessControlPolicy form (s3rver's own answer is malformed and it refuses PUT ?acl).

const he = require('he');
const xmlParser = require('fast-xml-parser');

const {
  S3_NAMESPACE, XSI_NAMESPACE, XML_DECLARATION, S3ServerError, escapeXml,
} = require('./errors');

const GROUPS = {
  allUsers: 'http://acs.amazonaws.com/groups/global/AllUsers',
  authenticatedUsers: 'http://acs.amazonaws.com/groups/global/AuthenticatedUsers',
  logDelivery: 'http://acs.amazonaws.com/groups/s3/LogDelivery',
};
const PERMISSIONS = ['FULL_CONTROL', 'WRITE', 'WRITE_ACP', 'READ', 'READ_ACP'];

function ownerGrant(owner) {
  return {
    grantee: { type: 'CanonicalUser', id: owner.id, displayName: owner.displayName },
    permission: 'FULL_CONTROL',
  };
}

function groupGrant(uri, permission) {
  return { grantee: { type: 'Group', uri }, permission };
}

function cannedAcl(name, owner) {
  const grants = [ownerGrant(owner)];
  switch (name || 'private') {
    case 'private':
    case 'bucket-owner-read':
    case 'bucket-owner-full-control':
      return grants;
    case 'public-read':
      return [...grants, groupGrant(GROUPS.allUsers, 'READ')];
    case 'public-read-write':
      return [...grants, groupGrant(GROUPS.allUsers, 'READ'), groupGrant(GROUPS.allUsers, 'WRITE')];
    case 'authenticated-read':
      return [...grants, groupGrant(GROUPS.authenticatedUsers, 'READ')];
    default:
      throw new S3ServerError('InvalidArgument', 'Invalid canned ACL',
        { ArgumentName: 'x-amz-acl', ArgumentValue: name });
  }
}

function malformedAcl() {
  return new S3ServerError('MalformedACLError',
    'The XML you provided was not well-formed or did not validate against our published schema');
}

function localName(name) {
  return name.slice(name.indexOf(':') + 1);
}

// The children of an element by local name, so that a namespace prefix does not matter.
function child(node, name) {
  if (!node || typeof node !== 'object') return undefined;
  const key = Object.keys(node).find(k => !k.startsWith('@_') && localName(k) === name);
  return key === undefined ? undefined : node[key];
}

function text(node, name) {
  const value = child(node, name);
  if (Array.isArray(value) || (value !== undefined && typeof value === 'object')) {
    throw malformedAcl();
  }
  return value === undefined ? undefined : String(value);
}

function required(node, name) {
  const value = text(node, name);
  if (value === undefined || value === '') throw malformedAcl();
  return value;
}

// xsi:type under whatever prefix the document bound to the schema-instance namespace.
function granteeType(grantee, inherited) {
  const prefixes = { ...inherited };
  for (const [key, value] of Object.entries(grantee)) {
    if (key.startsWith('@_xmlns:')) prefixes[key.slice('@_xmlns:'.length)] = value;
  }
  for (const [key, value] of Object.entries(grantee)) {
    if (!key.startsWith('@_') || key.startsWith('@_xmlns')) continue;
    const [prefix, name] = key.slice(2).split(':');
    if (name === 'type' && prefixes[prefix] === XSI_NAMESPACE) return value;
  }
  throw malformedAcl();
}

function namespacePrefixes(node) {
  const prefixes = {};
  for (const [key, value] of Object.entries(node || {})) {
    if (key.startsWith('@_xmlns:')) prefixes[key.slice('@_xmlns:'.length)] = value;
  }
  return prefixes;
}

function parseGrantee(node, inherited) {
  if (!node || typeof node !== 'object' || Array.isArray(node)) throw malformedAcl();
  const type = granteeType(node, inherited);
  switch (type) {
    case 'CanonicalUser':
      return { type, id: required(node, 'ID'), displayName: text(node, 'DisplayName') };
    case 'AmazonCustomerByEmail':
      return { type, email: required(node, 'EmailAddress') };
    case 'Group': {
      const uri = required(node, 'URI');
      if (!Object.values(GROUPS).includes(uri)) {
        throw new S3ServerError('InvalidArgument', 'Invalid group uri',
          { ArgumentName: 'uri', ArgumentValue: uri });
      }
      return { type, uri };
    }
    default:
      throw malformedAcl();
  }
}

// The grants of an AccessControlPolicy body; refuses what S3 refuses.
function parsePolicy(body, owner) {
  const xml = body.toString('utf8');
  if (xmlParser.validate(xml) !== true) throw malformedAcl();
  const decode = value => he.decode(value);
  const doc = xmlParser.parse(xml, {
    ignoreAttributes: false,
    attributeNamePrefix: '@_',
    parseNodeValue: false,
    parseAttributeValue: false,
    trimValues: true,
    tagValueProcessor: decode,
    attrValueProcessor: decode,
  });
  const policy = child(doc, 'AccessControlPolicy');
  if (!policy || typeof policy !== 'object') throw malformedAcl();
  const inherited = namespacePrefixes(policy);
  const ownerNode = child(policy, 'Owner');
  if (!ownerNode || typeof ownerNode !== 'object') throw malformedAcl();
  if (required(ownerNode, 'ID') !== String(owner.id)) {
    throw new S3ServerError('AccessDenied', 'Access Denied');
  }
  const list = child(policy, 'AccessControlList');
  if (list === undefined) throw malformedAcl();
  const grantNodes = [].concat(child(list, 'Grant') || []);
  return grantNodes.map(grant => {
    if (!grant || typeof grant !== 'object') throw malformedAcl();
    const permission = required(grant, 'Permission');
    if (!PERMISSIONS.includes(permission)) throw malformedAcl();
    return { grantee: parseGrantee(child(grant, 'Grantee'), { ...inherited, ...namespacePrefixes(grant) }), permission };
  });
}

function granteeXml(grantee) {
  const open = `<Grantee xmlns:xsi="${XSI_NAMESPACE}" xsi:type="${grantee.type}">`;
  switch (grantee.type) {
    case 'CanonicalUser':
      return open + `<ID>${escapeXml(grantee.id)}</ID>` +
        (grantee.displayName !== undefined
          ? `<DisplayName>${escapeXml(grantee.displayName)}</DisplayName>` : '') +
        '</Grantee>';
    case 'AmazonCustomerByEmail':
      return open + `<EmailAddress>${escapeXml(grantee.email)}</EmailAddress></Grantee>`;
    default:
      return open + `<URI>${escapeXml(grantee.uri)}</URI></Grantee>`;
  }
}

function policyDocument(owner, grants) {
  return XML_DECLARATION +
    `<AccessControlPolicy xmlns="${S3_NAMESPACE}">` +
    `<Owner><ID>${escapeXml(owner.id)}</ID><DisplayName>${escapeXml(owner.displayName)}</DisplayName></Owner>` +
    '<AccessControlList>' +
    grants.map(g => `<Grant>${granteeXml(g.grantee)}<Permission>${g.permission}</Permission></Grant>`).join('') +
    '</AccessControlList></AccessControlPolicy>';
}

function allowsAnonymousRead(grants) {
  return grants.some(g => g.grantee.type === 'Group' && g.grantee.uri === GROUPS.allUsers &&
    (g.permission === 'READ' || g.permission === 'FULL_CONTROL'));
}

module.exports = { cannedAcl, parsePolicy, policyDocument, allowsAnonymousRead };
