// A page's attack on what the libraries make: before any other script of
// the page, a getter and a setter on Object.prototype, Function.prototype
// and Array.prototype under every name of TRAPPED_NAMES (the test writes
// it at the head of this file), each noting what it receives and otherwise behaving
// as the prototype did without it (a read gives what it gave, an
// assignment makes the receiver's own member). The page runs no script of
// its own afterwards: whatever the accessors receive comes from the
// program. trapRecords() gives what they noted, one line each.
(function () {
    'use strict';

    var prototypes = [Object.prototype, Function.prototype, Array.prototype];
    var create = Object.create;
    var keys = Object.keys;
    var defineProperty = Object.defineProperty;
    var getOwnPropertyDescriptor = Object.getOwnPropertyDescriptor;
    var stringify = JSON.stringify;
    var call = Function.prototype.call.bind(Function.prototype.call);
    var classOf = Function.prototype.call.bind(Object.prototype.toString);
    var hasOwn = Function.prototype.call.bind(Object.prototype.hasOwnProperty);
    var records = create(null);
    // The page's own work is never noted.
    var inside = true;
    // An object of the page's, whose missing member a trap must catch.
    var marker = {};
    var live = false;

    function describe(value) {
        var type = typeof value;
        if (type === 'function')
            return 'function';
        if (type === 'string')
            return 'text ' + value;
        if (value === null || type !== 'object')
            return type;
        return classOf(value);
    }

    // The objects pages are given, and their methods, which the engine
    // makes as they are first read (and gives them members by assignment):
    // the page has them anyway.
    var LENT = ['TolviDetectorNotifier', 'TolviFormsCheckerHost', 'TolviEventsSimulator'];
    var sourceOf = Function.prototype.call.bind(Function.prototype.toString);
    var exec = Function.prototype.call.bind(RegExp.prototype.exec);
    var NATIVE = /^function (\w+)\(\) \{\s*\[native code\]\s*\}$/;

    function isLent(holder) {
        var method = typeof holder === 'function' ? exec(NATIVE, sourceOf(holder)) : null;
        for (var i = 0; i < LENT.length; ++i) {
            try {
                var object = window[LENT[i]];
                if (object && typeof object === 'object'
                    && (object === holder || (method && typeof object[method[1]] === 'function')))
                    return true;
            } catch (error) {
                // An object the program took back.
            }
        }
        return false;
    }

    function note(kind, name, holder, value, withValue) {
        if (inside)
            return;
        inside = true;
        try {
            if (holder === marker)
                live = true;
            else if (!isLent(holder))
                records[kind + ' ' + name + ' of ' + describe(holder) + (withValue ? ': ' + describe(value) : '')] = true;
        } finally {
            inside = false;
        }
    }

    function ownMember(holder, name, value) {
        if (holder === null || (typeof holder !== 'object' && typeof holder !== 'function'))
            return;
        var member = create(null);
        member.value = value;
        member.writable = true;
        member.enumerable = true;
        member.configurable = true;
        try {
            defineProperty(holder, name, member);
        } catch (error) {
            // A frozen receiver keeps nothing, as an assignment would.
        }
    }

    function trap(prototype, name) {
        var before = getOwnPropertyDescriptor(prototype, name);
        if (before && !before.configurable)
            return;
        var getter = before && hasOwn(before, 'get') ? before.get : undefined;
        var setter = before && hasOwn(before, 'set') ? before.set : undefined;
        var accessor = !!before && (hasOwn(before, 'get') || hasOwn(before, 'set'));
        var value = before && hasOwn(before, 'value') ? before.value : undefined;
        var accessors = create(null);
        accessors.configurable = true;
        accessors.enumerable = before ? before.enumerable : true;
        // The engine hands an accessor called for the window itself no
        // receiver in strict code.
        accessors.get = function () {
            var holder = this === undefined ? window : this;
            if (holder !== prototype)
                note('get', name, holder, undefined, false);
            if (getter)
                return call(getter, holder);
            return accessor ? undefined : value;
        };
        accessors.set = function (assigned) {
            var holder = this === undefined ? window : this;
            if (holder !== prototype)
                note('set', name, holder, assigned, true);
            var was = inside;
            inside = true;
            try {
                if (setter)
                    call(setter, holder, assigned);
                else if (!accessor && holder === prototype)
                    value = assigned;
                else if (!accessor)
                    ownMember(holder, name, assigned);
            } finally {
                inside = was;
            }
        };
        defineProperty(prototype, name, accessors);
    }

    for (var p = 0; p < prototypes.length; ++p) {
        for (var n = 0; n < TRAPPED_NAMES.length; ++n)
            trap(prototypes[p], TRAPPED_NAMES[n]);
    }
    inside = false;

    // What the accessors noted, and whether they still catch what they are
    // set for.
    window.trapRecords = function () {
        live = false;
        var probe = marker;
        inside = false;
        var unused = probe[TRAPPED_NAMES[0]];
        inside = true;
        var noted = keys(records);
        noted[noted.length] = live ? 'live' : 'dead';
        var text = stringify(noted);
        inside = false;
        return text;
    };
})();
