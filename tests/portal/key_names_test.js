// The demo portal's key names, for the event shapes of both engines: WebKitGTK and WebView2
// (standard key and code) and the classic Windows browser control (its own key names, no code).
// Usage: node key_names_test.js PATH/TO/common.js
'use strict';
const assert = require('assert');
const fs = require('fs');
const vm = require('vm');

const window = {};
vm.runInNewContext(fs.readFileSync(process.argv[2], 'utf8'), {window});
const DP = window.DemoPortal;

// [what, event, keyName, keyCode]
const cases = [
  ['arrow down, standard', {key: 'ArrowDown', code: 'ArrowDown', keyCode: 40}, 'ArrowDown', 'ArrowDown'],
  ['arrow down, classic', {key: 'Down', keyCode: 40}, 'ArrowDown', 'ArrowDown'],
  ['arrow up, classic', {key: 'Up', keyCode: 38}, 'ArrowUp', 'ArrowUp'],
  ['arrow left, classic', {key: 'Left', keyCode: 37}, 'ArrowLeft', 'ArrowLeft'],
  ['arrow right, classic', {key: 'Right', keyCode: 39}, 'ArrowRight', 'ArrowRight'],
  ['Esc, standard', {key: 'Escape', code: 'Escape', keyCode: 27}, 'Escape', 'Escape'],
  ['Esc, classic', {key: 'Esc', keyCode: 27}, 'Escape', 'Escape'],
  ['Enter, classic', {key: 'Enter', keyCode: 13}, 'Enter', 'Enter'],
  ['space, standard', {key: ' ', code: 'Space', keyCode: 32}, ' ', 'Space'],
  ['space, classic', {key: 'Spacebar', keyCode: 32}, ' ', 'Space'],
  ['letter w, classic', {key: 'w', keyCode: 87}, 'w', 'KeyW'],
  ['letter W with shift, classic', {key: 'W', keyCode: 87}, 'W', 'KeyW'],
  ['letter a on another layout, standard', {key: 'q', code: 'KeyA', keyCode: 81}, 'q', 'KeyA'],
  ['digit, classic', {key: '7', keyCode: 55}, '7', 'Digit7'],
  ['unnamed arrow, by keyCode only', {key: 'Unidentified', keyCode: 38}, 'ArrowUp', 'ArrowUp'],
  ['nothing known', {keyCode: 255}, '', ''],
  ['a name that only looks like a table key', {key: 'constructor', keyCode: 0}, 'constructor', ''],
];
for (const [what, event, name, code] of cases) {
  assert.strictEqual(DP.keyName(event), name, what + ': key');
  assert.strictEqual(DP.keyCode(event), code, what + ': code');
}
console.log(`portal key names: ${cases.length} events: ok`);
