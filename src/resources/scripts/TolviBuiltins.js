/*
 * What the libraries take from the script engine, and nothing else: pages
 * replace and shadow built-ins (old script libraries add
 * Array.prototype.toJSON, stub JSON, redefine Map or Event, own $ and _).
 *
 * The program evaluates this library alone in every document as soon as its
 * window object exists, before any of the page's scripts ran, so that what
 * is kept here is the engine's own. It finds there, under the window's name
 * "TolviLibraryChannel", the program's channel to this document, and
 * removes it at once: from then on the channel, the registry of the
 * libraries (B below) and everything the libraries keep live only in this
 * closure and the libraries', which no script of the page can reach, and
 * the document's window holds no name of the program's.
 *
 * Through the channel, and only through it:
 *  - arm: each of the other libraries is one call of "TolviBuiltins(...)"
 *    (TolviLibraryOpening.js), which hands it the registry. The name is put
 *    on the window just before the program evaluates the library's text,
 *    and taken away in that one call, or right after the text: no script of
 *    the page runs in between, and once taken it hands over nothing more.
 *    A page that holds the name for good keeps the libraries out of its
 *    document;
 *  - arm for lines: the program's own lines ("TolviDetector.execute();" and
 *    the like) are evaluated inside "with (this.TolviBuiltins()) {...}",
 *    the one call handing them the libraries the document keeps under the
 *    names the lines call them by; their last value is the evaluation's.
 *    No eval: a page whose security policy forbids it still runs them;
 *  - paints: the libraries ask the program's paint judgement about a field.
 *
 * The few shapes the libraries hand the program are written by the
 * serialiser here, which reads only own members and no toJSON. Lists are
 * walked by index and grown through their length, never through
 * Array.prototype.
 *
 * Also here, because it must listen before any of the page's listeners:
 * the guard that keeps from the page the scroll events of boxes the
 * libraries scrolled away and put back.
 */
(function (window, channel) {
    'use strict';

    if (!channel)
        return;
    var document = window.document;
    var LIBRARY = 'TolviBuiltins';
    var FunctionPrototype = Function.prototype;
    // uncurry(method)(object, a, b) runs method on object, through the bound
    // engine call: nothing the page changes later is consulted.
    var uncurry = FunctionPrototype.bind.bind(FunctionPrototype.call);
    var bindTo = uncurry(FunctionPrototype.bind);
    var StringPrototype = String.prototype;
    var hasOwn = uncurry(Object.prototype.hasOwnProperty);
    var isArray = Array.isArray;
    var isFinite = window.isFinite;
    var replace = uncurry(StringPrototype.replace);
    var charCodeAt = uncurry(StringPrototype.charCodeAt);
    var toString = uncurry(Number.prototype.toString);
    var slice = uncurry(StringPrototype.slice);
    var test = uncurry(RegExp.prototype.test);
    var normalize = StringPrototype.normalize ? uncurry(StringPrototype.normalize) : null;

    var ESCAPES = { '"': '\\"', '\\': '\\\\', '\b': '\\b', '\f': '\\f', '\n': '\\n', '\r': '\\r', '\t': '\\t' };

    function escapeCharacter(character) {
        if (hasOwn(ESCAPES, character))
            return ESCAPES[character];
        var hex = toString(charCodeAt(character, 0), 16);
        return '\\u' + slice('0000', hex.length) + hex;
    }

    var SPECIAL = /["\\\u0000-\u001f\u2028\u2029]/;
    var SPECIALS = /["\\\u0000-\u001f\u2028\u2029]/g;

    function quote(text) {
        return '"' + (test(SPECIAL, text) ? replace(text, SPECIALS, escapeCharacter) : text) + '"';
    }

    // JSON of the libraries' own values: texts, numbers, booleans, lists and
    // plain objects (own enumerable members, in the order they were set).
    function write(value) {
        if (value === null || value === undefined)
            return 'null';
        var type = typeof value;
        if (type === 'string')
            return quote(value);
        if (type === 'number')
            return isFinite(value) ? '' + value : 'null';
        if (type === 'boolean')
            return value ? 'true' : 'false';
        var text = '';
        if (isArray(value)) {
            for (var i = 0; i < value.length; ++i)
                text += (i ? ',' : '') + write(value[i]);
            return '[' + text + ']';
        }
        for (var key in value) {
            if (hasOwn(value, key))
                text += (text ? ',' : '') + quote(key) + ':' + write(value[key]);
        }
        return '{' + text + '}';
    }

    var stringify = window.JSON && window.JSON.stringify;
    var PROBE = [1, true, 'a', { b: [] }];
    var PROBE_TEXT = '[1,true,"a",{"b":[]}]';

    // The engine's JSON writer is much faster; it is used while it writes
    // what the libraries' own writer would (no toJSON added to lists,
    // objects, texts, numbers or booleans, no stub in its place).
    function serialize(value) {
        try {
            if (stringify && stringify(PROBE) === PROBE_TEXT)
                return stringify(value);
        } catch (error) {
            // The writer below writes it.
        }
        return write(value);
    }

    function add(list, item) {
        list[list.length] = item;
        return list;
    }

    function indexIn(list, item) {
        for (var i = 0; i < list.length; ++i) {
            if (list[i] === item)
                return i;
        }
        return -1;
    }

    // The methods of texts the libraries call most, as the engine made them.
    var TEXT_METHODS = ['replace', 'trim', 'slice', 'toLowerCase', 'split', 'indexOf'];
    var textNatives = [];
    for (var i = 0; i < TEXT_METHODS.length; ++i)
        textNatives[i] = StringPrototype[TEXT_METHODS[i]];
    var RegExpPrototype = RegExp.prototype;
    var nativeTest = RegExpPrototype.test;
    var nativeExec = RegExpPrototype.exec;

    // Whether a text's own methods may be called directly: the page left
    // them (and what they rely on) as they were. Calls through the bound
    // copies cost several times as much in this engine.
    function textsIntact() {
        for (var i = 0; i < TEXT_METHODS.length; ++i) {
            if (StringPrototype[TEXT_METHODS[i]] !== textNatives[i])
                return false;
        }
        return RegExpPrototype.test === nativeTest && RegExpPrototype.exec === nativeExec;
    }

    function remove(list, at) {
        for (var i = at; i + 1 < list.length; ++i)
            list[i] = list[i + 1];
        list.length = list.length - 1;
    }

    // To ask the engine what a member sees of a field out of the window, the
    // page model scrolls the boxes that hold it and the window, and puts
    // them back before its script ends. The engine still sends each of them
    // one scroll event afterwards, which a page takes for the member's
    // scrolling (and answers: a banner folded, a list loaded, a dialog
    // closed); after a scroll of the window it also moves the pointer again
    // where it stands. Such an event is stopped here, ahead of every
    // listener of the page: a scroll when its box is still where it was put
    // back (a box the member moved since keeps its event), a move of the
    // pointer when it has not moved.
    var putBack = [];
    var pointer = '';
    var pointerStill = false;
    var invoke = uncurry(FunctionPrototype.call);
    // Where the built-ins come after the page's scripts, Event may be the
    // page's own.
    var EventPrototype = window.Event && window.Event.prototype;
    var nativeStop = EventPrototype ? EventPrototype.stopImmediatePropagation : null;

    function stop(event) {
        invoke(typeof nativeStop === 'function' ? nativeStop : event.stopImmediatePropagation, event);
    }

    function scrollPosition(target) {
        return target === document ? window.pageXOffset + ' ' + window.pageYOffset
                                   : target.scrollLeft + ' ' + target.scrollTop;
    }

    function quietScroll(target) {
        pointerStill = pointerStill || target === document;
        for (var i = 0; i < putBack.length; ++i) {
            if (putBack[i].target === target) {
                putBack[i].position = scrollPosition(target);
                return;
            }
        }
        add(putBack, { target: target, position: scrollPosition(target) });
    }

    function stopPutBackScroll(event) {
        for (var i = 0; i < putBack.length; ++i) {
            var entry = putBack[i];
            if (entry.target === event.target) {
                remove(putBack, i);
                if (entry.position === scrollPosition(entry.target))
                    stop(event);
                return;
            }
        }
    }

    function stopStillPointer(event) {
        var at = event.screenX + ' ' + event.screenY + ' ' + event.clientX + ' ' + event.clientY;
        if (pointerStill && at === pointer)
            stop(event);
        pointerStill = false;
        pointer = at;
    }

    window.addEventListener('scroll', stopPutBackScroll, true);
    window.addEventListener('mousemove', stopStillPointer, true);

    var defineProperty = Object.defineProperty;
    var getOwnPropertyDescriptor = Object.getOwnPropertyDescriptor;

    // The libraries the document keeps (the page model, its visibility, the
    // notifier, the detector) and those the program drives by name (the
    // autofill, the forms checker), each under its name: what a library
    // keeps here only the libraries and the program's lines ever see.
    var keptLibraries = Object.create(null);

    function kept(name, library) {
        var value = hasOwn(keptLibraries, name) ? keptLibraries[name] : null;
        return value && value.library === library ? value : null;
    }

    function keep(name, value) {
        keptLibraries[name] = value;
    }

    // The program's lines name the libraries they use.
    function keptUnder(name) {
        return hasOwn(keptLibraries, name) ? keptLibraries[name] : undefined;
    }

    var builtins = {
        library: LIBRARY,
        apply: uncurry(FunctionPrototype.apply),
        hasOwn: hasOwn,
        createDictionary: bindTo(Object.create, Object, null),
        defineProperty: defineProperty,
        freeze: Object.freeze,
        preventExtensions: Object.preventExtensions,
        replace: replace,
        split: uncurry(StringPrototype.split),
        slice: slice,
        trim: uncurry(StringPrototype.trim),
        toLowerCase: uncurry(StringPrototype.toLowerCase),
        charAt: uncurry(StringPrototype.charAt),
        charCodeAt: charCodeAt,
        normalize: normalize,
        test: test,
        max: Math.max,
        round: Math.round,
        now: Date.now,
        parseFloat: window.parseFloat,
        Function: Function,
        // Events are made by the document: the constructors cost every
        // document much to take this early, and pages replace them.
        createEvent: bindTo(document.createEvent, document),
        MutationObserver: window.MutationObserver,
        getComputedStyle: bindTo(window.getComputedStyle, window),
        // Pages replace it (smooth scrolling, scroll tracking).
        scrollTo: bindTo(window.scrollTo, window),
        setTimeout: bindTo(window.setTimeout, window),
        // The scroll event that putting the target (an element, or the
        // document for the window) back where it was causes is the
        // libraries', not the member's.
        quietScroll: quietScroll,
        kept: kept,
        keep: keep,
        // Whether what an element paints is what a member sees at a
        // rectangle of the window (see PaintProbe): 1 it shows, 0 it is
        // covered, -1 it paints nothing to tell, 2 not judged (left to the
        // style checks).
        paints: function (element, rival, left, top, width, height) {
            return channel.paints(element, rival, left, top, width, height);
        },
        textsIntact: textsIntact,
        serialize: serialize,
        add: add,
        indexIn: indexIn,
        sort: uncurry(Array.prototype.sort)
    };

    Object.freeze(builtins);

    // The hand-over under the window's name for the evaluation of one
    // library's text; null when none is armed.
    var HAND_OVER = 'TolviBuiltins';
    var handOver = null;

    function disarm() {
        if (!handOver)
            return;
        if (offeredUnder() === handOver)
            delete window[HAND_OVER];
        if (offeredUnder() === handOver)
            window[HAND_OVER] = undefined;
        handOver = null;
    }

    function offeredUnder() {
        var property = getOwnPropertyDescriptor(window, HAND_OVER);
        return property ? property.value : undefined;
    }

    // An element of the page with that id is a window property that only an
    // assignment replaces; a name the page holds with a setter, or for
    // good, is left to it.
    function putUnderName(offered) {
        var property = getOwnPropertyDescriptor(window, HAND_OVER);
        try {
            if (!property || property.configurable)
                defineProperty(window, HAND_OVER, { value: offered, configurable: true });
            else if (!hasOwn(property, 'get') && !hasOwn(property, 'set'))
                window[HAND_OVER] = offered;
        } catch (error) {
            // The page holds the name for good.
        }
        return offeredUnder() === offered;
    }

    function arm(offering) {
        disarm();
        var offered = function (library) {
            if (offered !== handOver)
                return undefined;
            disarm();
            return offering(library);
        };
        handOver = offered;
        if (putUnderName(offered))
            return true;
        handOver = null;
        return false;
    }

    function handToLibrary(library) {
        if (typeof library === 'function')
            library(builtins);
    }

    var LINES_NAMES = ['TolviPageModel', 'TolviPageVisibility', 'TolviNotifier', 'TolviDetector',
                       'TolviAutofill', 'TolviFormsChecker'];

    // Every name the lines use stands here, undefined where the document
    // keeps no such library, so that no name of the page's stands for one.
    function linesScope() {
        var scope = builtins.createDictionary();
        for (var at = 0; at < LINES_NAMES.length; ++at)
            defineProperty(scope, LINES_NAMES[at], { value: keptUnder(LINES_NAMES[at]), enumerable: true });
        return scope;
    }

    // Whatever the libraries throw stays here; the program always hears an
    // answer, which the channel may no longer take (its document ended).
    function answer(ask) {
        var value;
        try {
            value = ask();
        } catch (error) {
            value = undefined;
        }
        try {
            channel.answer(value);
        } catch (error) {
            // The program no longer waits for it.
        }
    }

    channel.sig_arm.connect(function () {
        answer(function () { return arm(handToLibrary); });
    });
    channel.sig_armLines.connect(function () {
        answer(function () { return arm(linesScope); });
    });
    channel.sig_disarm.connect(disarm);
})(window, (function (name) {
    var channel = window[name];
    delete window[name];
    return channel;
})('TolviLibraryChannel'));
