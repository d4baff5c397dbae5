// Shared by launcher.html and game.html: the server table and the opt-in test hooks.
// Plain script (no modules) so both pages work when opened straight from file://.
(function (global) {
    'use strict';

    // status: 'hot' (火爆), 'smooth' (流畅) or 'maint' (维护, cannot be entered).
    var SERVERS = [
        {id: 1, name: '星辰一区 · 晨曦', status: 'hot', tag: '推荐'},
        {id: 2, name: '星辰二区 · 暮光', status: 'smooth', tag: ''},
        {id: 3, name: '龙吟三区 · 青锋', status: 'hot', tag: ''},
        {id: 4, name: '凤鸣四区 · 赤焰', status: 'smooth', tag: '新区'},
        {id: 5, name: '苍穹五区 · 流云', status: 'smooth', tag: ''},
        {id: 6, name: '幽冥六区 · 夜烬', status: 'maint', tag: ''},
    ];

    var STATUS_TEXT = {hot: '火爆', smooth: '流畅', maint: '维护'};

    function serverById(id) {
        for (var i = 0; i < SERVERS.length; i++) {
            if (String(SERVERS[i].id) === String(id)) return SERVERS[i];
        }
        return null;
    }

    // The page's query string as get(name) (the first value, or null) and has(name).
    // Parsed by hand: the classic Windows browser control has no URLSearchParams.
    function queryParams() {
        var values = {};
        var search = '';
        try {
            search = String(global.location.search || '');
        } catch (e) {
            search = '';
        }
        var pairs = search.replace(/^\?/, '').split('&');
        for (var i = 0; i < pairs.length; i++) {
            if (pairs[i] === '') continue;
            var eq = pairs[i].indexOf('=');
            var key = decodePart(eq < 0 ? pairs[i] : pairs[i].slice(0, eq));
            var value = eq < 0 ? '' : decodePart(pairs[i].slice(eq + 1));
            if (!Object.prototype.hasOwnProperty.call(values, key)) values[key] = value;
        }
        return {
            get: function (name) {
                return Object.prototype.hasOwnProperty.call(values, name) ? values[name] : null;
            },
            has: function (name) {
                return Object.prototype.hasOwnProperty.call(values, name);
            }
        };
    }

    // Form encoding: '+' is a space; a malformed escape is kept as it is.
    function decodePart(text) {
        var plain = text.replace(/\+/g, ' ');
        try {
            return decodeURIComponent(plain);
        } catch (e) {
            return plain;
        }
    }

    // Returns the beacon port, or 0 when the hooks are off. Anything but a plain
    // decimal in 1..65535 counts as off, so a typo never sends requests elsewhere.
    function hookPort(params) {
        var raw = params.get('port');
        if (raw === null || !/^[0-9]{1,5}$/.test(raw)) return 0;
        var n = parseInt(raw, 10);
        return n >= 1 && n <= 65535 ? n : 0;
    }

    // Images whose request is still in flight; holding them stops an early
    // garbage collection from cancelling the request.
    var inFlight = [];

    // `query` is sent verbatim; callers encode values themselves so each
    // beacon's format stays visible where it is built.
    function beacon(port, path, query) {
        if (!port) return;
        var img = new Image();
        var done = function () {
            var i = inFlight.indexOf(img);
            if (i >= 0) inFlight.splice(i, 1);
        };
        img.onload = done;
        img.onerror = done;
        if (inFlight.length > 64) inFlight.shift();
        inFlight.push(img);
        img.src = 'http://127.0.0.1:' + port + '/' + path + (query ? '?' + query : '');
    }

    function navMs() {
        return global.performance && performance.now ? performance.now().toFixed(1) : '';
    }

    // Engines name keys differently: the classic Windows browser control calls the arrows
    // "Up", "Down", "Left" and "Right", Esc "Esc" and the space bar "Spacebar", and has no
    // KeyboardEvent.code at all. The pages ask these two for the standard names instead.
    var KEY_NAMES = {Up: 'ArrowUp', Down: 'ArrowDown', Left: 'ArrowLeft', Right: 'ArrowRight',
                     Esc: 'Escape', Spacebar: ' ', Del: 'Delete'};
    // keyCode -> [key, code] for the keys the pages use, where an engine names neither.
    var KEY_CODES = {13: ['Enter', 'Enter'], 27: ['Escape', 'Escape'], 32: [' ', 'Space'],
                     37: ['ArrowLeft', 'ArrowLeft'], 38: ['ArrowUp', 'ArrowUp'],
                     39: ['ArrowRight', 'ArrowRight'], 40: ['ArrowDown', 'ArrowDown']};
    var own = Object.prototype.hasOwnProperty;

    // The key's name (KeyboardEvent.key) in the standard spelling.
    function keyName(e) {
        var key = e.key;
        if (typeof key === 'string' && key !== '' && key !== 'Unidentified') {
            return own.call(KEY_NAMES, key) ? KEY_NAMES[key] : key;
        }
        return own.call(KEY_CODES, e.keyCode) ? KEY_CODES[e.keyCode][0] : '';
    }

    // The key's place on the keyboard (KeyboardEvent.code); where the engine has none, worked
    // out from keyCode for letters, digits, the arrows, space, Enter and Esc.
    function keyCode(e) {
        if (typeof e.code === 'string' && e.code !== '') return e.code;
        var c = e.keyCode;
        if (own.call(KEY_CODES, c)) return KEY_CODES[c][1];
        if (c >= 65 && c <= 90) return 'Key' + String.fromCharCode(c);
        if (c >= 48 && c <= 57) return 'Digit' + String.fromCharCode(c);
        return '';
    }

    global.DemoPortal = {
        SERVERS: SERVERS,
        STATUS_TEXT: STATUS_TEXT,
        serverById: serverById,
        queryParams: queryParams,
        hookPort: hookPort,
        beacon: beacon,
        navMs: navMs,
        keyName: keyName,
        keyCode: keyCode,
    };
})(window);
