// Runs the core's host script against fake windows and a fake message channel, and feeds what it
// posts (and forged messages) back through the core's message reader.
// Usage: node host_script_test.js PATH/TO/host_script_probe
'use strict';
const assert = require('assert');
const childProcess = require('child_process');
const vm = require('vm');

const probe = process.argv[2];
const SECRET = '5ec2e7';
const MISMATCH = 'Type mismatch';
const BAD_COUNT = 'Wrong number of arguments or invalid property assignment';
const script = childProcess.execFileSync(probe, ['script', SECRET, 'channel.post'], {encoding: 'utf8'});

// A window of `origin`, in `parent` (none: the top). `foreign` makes it cross-origin to the
// frame the script runs in: reading its origin throws, as a browser's window proxy does.
function fakeWindow(origin, parent, foreign) {
  const w = {parent: null, top: null};
  w.parent = parent || w;
  w.top = parent ? parent.top : w;
  Object.defineProperty(w, 'origin', {
    get() {
      if (foreign) throw new Error('SecurityError');
      return origin;
    },
  });
  return w;
}

// Runs the script in `win`; answers the posted messages and window.external.
function inject(win, post) {
  const posted = [];
  const channel = {post: post === undefined ? (m) => posted.push(JSON.stringify(m)) : post};
  vm.runInNewContext(script, {window: win, channel});
  return {posted, external: win.external};
}

// The core's reader on each line; null for a refused message.
function read(lines, secret = SECRET) {
  const out = childProcess.execFileSync(probe, ['read', secret], {input: lines.join('\n') + '\n', encoding: 'utf8'});
  return out.trim().split('\n').map((l) => JSON.parse(l));
}

function throwsText(f, text) {
  assert.throws(f, (e) => e.message === text, text);
}

const SITE = 'http://launcher.example';
const OTHER = 'http://ads.example';

// Which frames get the object: each case builds the chain from the top down to the frame the
// script runs in. `foreign` marks a window cross-origin to that frame.
const frameCases = [
  {name: 'top page', chain: [[SITE]], offered: true},
  {name: 'same-origin frame', chain: [[SITE], [SITE]], offered: true},
  {name: 'same-origin frame in a same-origin frame', chain: [[SITE], [SITE], [SITE]], offered: true},
  {name: 'cross-origin frame', chain: [[SITE, true], [OTHER]], offered: false},
  {name: 'same-origin frame in a cross-origin frame', chain: [[SITE], [OTHER, true], [SITE]], offered: false},
  {name: 'sandboxed frame (opaque origin)', chain: [[SITE, true], ['null']], offered: false},
  {name: 'opaque frame in an opaque page', chain: [['null'], ['null']], offered: false},
  {name: 'same origin string, other scheme', chain: [['https://launcher.example', true], [SITE]], offered: false},
];
for (const c of frameCases) {
  let win = null;
  for (const [origin, foreign] of c.chain) win = fakeWindow(origin, win, foreign);
  const {external} = inject(win);
  assert.strictEqual(typeof external, c.offered ? 'object' : 'undefined', c.name);
}

// No channel from the engine: no object either.
assert.strictEqual(inject(fakeWindow(SITE), null).external, undefined, 'no post function');

// Calls from the top page: names in any case, the map's counts, the address rule, the types.
const {posted, external} = inject(fakeWindow(SITE));
assert.ok('OUTLINK' in external && 'raise' in external && !('outLin' in external));
assert.strictEqual(external.missing, undefined);
const accepted = [
  ['outLink', ['s1', 'http://a.example/game']],
  ['OUTLINK', [7, 'HTTPS://A.EXAMPLE/']],
  ['outlink', ['blank', '']],
  ['outLink', ['undef', undefined]],
  ['outLink', ['nul', 'http://a.example/\u0000file:///etc/passwd']],
  ['RAISE', [true, 'file:///not-an-address-argument']],
  ['raise', [-0, NaN]],
  ['raise', [0.25, '\ud83d\ude80 \u0000 "q" \\']],
];
for (const [name, args] of accepted) assert.strictEqual(external[name](...args), undefined, name);
const refused = [
  [['only one'], MISMATCH],
  [['a', 'http://x/', 'extra'], BAD_COUNT],
  [['t', 'file:///etc/passwd'], MISMATCH],
  [['t', 'javascript:alert(1)'], MISMATCH],
  [['t', ' http://x/'], MISMATCH],
  [['t', 42], MISMATCH],
  [['t', null], MISMATCH],
  [['t', 'file:///etc/passwd\u0000http://x/'], MISMATCH],
  [[{}, 'http://x/'], MISMATCH],
  [[null, 'http://x/'], MISMATCH],
];
for (const [args, text] of refused) throwsText(() => external.outLink(...args), text);
throwsText(() => external.Raise(() => 1, ''), MISMATCH);
assert.strictEqual(posted.length, accepted.length, 'a refused call posts nothing');

// What the host reads from those messages.
const calls = read(posted);
assert.deepStrictEqual(calls, [
  {name: 'outLink', args: [['s', 's1'], ['s', 'http://a.example/game']]},
  {name: 'outLink', args: [['n', '7'], ['s', 'HTTPS://A.EXAMPLE/']]},
  {name: 'outLink', args: [['s', 'blank'], ['s', '']]},
  {name: 'outLink', args: [['s', 'undef'], ['u', null]]},
  {name: 'outLink', args: [['s', 'nul'], ['s', 'http://a.example/\u0000file:///etc/passwd']]},
  {name: 'Raise', args: [['b', true], ['s', 'file:///not-an-address-argument']]},
  {name: 'Raise', args: [['n', '-0'], ['n', 'nan']]},
  {name: 'Raise', args: [['n', '0.25'], ['s', '\ud83d\ude80 \u0000 "q" \\']]},
]);

// Messages the host script did not write: the page can post to the engine's channel itself.
const message = JSON.parse(posted[0]);
const forged = [
  JSON.stringify({name: message.name, args: message.args}),               // no secret
  JSON.stringify(Object.assign({}, message, {k: 'guess'})),                // wrong secret
  JSON.stringify(Object.assign({}, message, {k: [SECRET]})),               // secret of another type
  JSON.stringify(Object.assign({}, message, {args: [{t: 'o', v: {}}]})),   // an object argument
  JSON.stringify(Object.assign({}, message, {args: [{t: 'n', v: 5}]})),    // a number not as text
  JSON.stringify(Object.assign({}, message, {args: [{t: 'n', v: '5x'}]})), // not a number
  JSON.stringify(Object.assign({}, message, {args: new Array(65).fill({t: 'u'})})),
  JSON.stringify(Object.assign({}, message, {name: 1})),
  posted[0].slice(0, -1),                                                   // cut short
  posted[0] + 'x',
  '['.repeat(10000),
  '"' + SECRET + '"',
];
assert.deepStrictEqual(read(forged), forged.map(() => null));
// Lone surrogates arrive as U+FFFD; escaped and raw text read alike.
assert.deepStrictEqual(
    read(['{"k":"' + SECRET + '","name":"outLink","args":[{"t":"s","v":"\\ud800x\\u00e9é\\/"}]}']),
    [{name: 'outLink', args: [['s', '\ufffdx\u00e9\u00e9/']]}]);

// A channel kept in a script world of the host's own: the page side sends each message as text
// by an event on its document, and the relay in that world passes on what it may.
const EVENT = 'host-call';
const sender = childProcess.execFileSync(probe, ['sender', EVENT], {encoding: 'utf8'});
const relay = childProcess.execFileSync(probe, ['relay', EVENT, 'channel.post'], {encoding: 'utf8'});
const LIMIT = 64 * 1024;

// The relay and the host script in one frame (`win`), sharing its document; what reaches the
// channel.
function relayed(win) {
  const document = new EventTarget();
  const relayedTexts = [];
  vm.runInNewContext(relay, {window: win, document, channel: {post: (t) => relayedTexts.push(t)}});
  const page = {window: win, document, EventTarget, CustomEvent, JSON};
  vm.runInNewContext(script.replace('(channel.post)', '(' + sender + ')'), page);
  const send = (detail) => document.dispatchEvent(new CustomEvent(EVENT, {detail}));
  return {relayedTexts, send, external: win.external};
}
for (const c of frameCases) {
  let win = null;
  for (const [origin, foreign] of c.chain) win = fakeWindow(origin, win, foreign);
  const {relayedTexts, send} = relayed(win);
  send('{}');
  assert.strictEqual(relayedTexts.length, c.offered ? 1 : 0, 'relay: ' + c.name);
}
{
  const {relayedTexts, send, external} = relayed(fakeWindow(SITE));
  external.outLink('s1', 'http://a.example/game');
  assert.deepStrictEqual(read(relayedTexts), [calls[0]], 'a call through the relay');
  // Only texts, and none longer than a host call can be, are passed on.
  for (const detail of ['x'.repeat(LIMIT + 1), new Array(1000).fill(0), {k: SECRET}, null, 7]) send(detail);
  send('y'.repeat(LIMIT));
  assert.deepStrictEqual(relayedTexts.slice(1), ['y'.repeat(LIMIT)]);
  // And the host reads nothing longer than that many units can take in UTF-8.
  assert.deepStrictEqual(read(['{"k":"' + SECRET + '","name":"outLink","args":[{"t":"s","v":"' +
                               'x'.repeat(3 * LIMIT) + '"}]}']), [null]);
}

console.log('host script: ' + frameCases.length + ' frame cases, ' + accepted.length + ' calls, ' +
            forged.length + ' forged messages: ok');
