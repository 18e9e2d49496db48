'use strict';
// Fault rules: which requests to spoil and how. A rule matches by method and by regular
// expressions over the raw path and the raw query; it fires on matching requests number
// nth to nth + times - 1 (times 0: every match from nth on), counted from its creation.

const ACTIONS = ['error', 'error200', 'respond', 'dropDate', 'stall', 'stallRequest', 'errorUnread', 'cut'];

class FaultRules {
  constructor() {
    this.rules = [];
    this.nextId = 1;
  }

  add(spec) {
    if (!ACTIONS.includes(spec.action)) {
      throw new Error(`unknown action "${spec.action}"; one of ${ACTIONS.join(', ')}`);
    }
    const nth = spec.nth === undefined ? 1 : Number(spec.nth);
    const times = spec.times === undefined ? 1 : Number(spec.times);
    if (!Number.isInteger(nth) || nth < 1 || !Number.isInteger(times) || times < 0) {
      throw new Error('nth must be 1 or more and times 0 or more');
    }
    const rule = {
      ...spec,
      id: this.nextId++,
      nth,
      times,
      pathPattern: spec.path ? new RegExp(spec.path) : null,
      queryPattern: spec.query ? new RegExp(spec.query) : null,
      seen: 0,
      fired: 0,
    };
    this.rules.push(rule);
    return rule.id;
  }

  clear() {
    this.rules = [];
  }

  // Counts the request against every matching rule; answers the first rule that fires.
  match(method, rawPath, rawQuery) {
    let firing = null;
    for (const rule of this.rules) {
      if (rule.method && rule.method.toUpperCase() !== method) continue;
      if (rule.pathPattern && !rule.pathPattern.test(rawPath)) continue;
      if (rule.queryPattern && !rule.queryPattern.test(rawQuery)) continue;
      rule.seen += 1;
      const fires = rule.seen >= rule.nth && (rule.times === 0 || rule.seen < rule.nth + rule.times);
      if (fires && !firing) {
        rule.fired += 1;
        firing = rule;
      }
    }
    return firing;
  }

  describe() {
    return this.rules.map(({ pathPattern, queryPattern, ...rule }) => rule);
  }
}

module.exports = { FaultRules };
