/*
 * What the libraries take from the script engine, and nothing else: pages
 * replace and shadow built-ins (old script libraries add
 * Array.prototype.toJSON, stub JSON, redefine Map or Event, own $ and _).
 *
 * Taken once per document, by the first library evaluated in it: the
 * program evaluates this library alone as soon as a document's window
 * object exists, before any of the page's scripts ran, so that what is kept
 * here is the engine's own. The object cannot be replaced afterwards.
 *
 * The libraries know the object by its member library, "TolviBuiltins": an
 * element of the page with that id is a window property of the same name,
 * and one that came first keeps the name.
 *
 * Also taken here, before the page's scripts: the window names of the
 * libraries (keep(), kept()).
 *
 * Every library that counts forms begins with this one, so it is read
 * again in documents that have the object already: there it stops at its
 * first lines, and the engine only checks the syntax of the rest.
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
(function (window, define) {
    'use strict';

    var existing = window.TolviBuiltins;
    if (!existing || existing.library !== 'TolviBuiltins')
        define(window, window.document);
})(window, function (window, document) {
    'use strict';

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

    // The libraries a document keeps (the page model, its visibility, the
    // notifier, the detector) and those the program drives by name (the
    // autofill, the forms checker). The libraries find one another here,
    // never through the window: a page may own a name. The program's own
    // lines name them on the window, so each name is taken here, before
    // any of the page's scripts, as a window property neither writable nor
    // configurable whose value is ours: what the page assigns to it is
    // dropped, and a definition or a declaration of its own fails.
    var LIBRARY_NAMES = ['TolviPageModel', 'TolviPageVisibility', 'TolviNotifier', 'TolviDetector', 'TolviAutofill',
                         'TolviFormsChecker'];
    var keptLibraries = Object.create(null);

    function kept(name, library) {
        var value = hasOwn(keptLibraries, name) ? keptLibraries[name] : null;
        return value && value.library === library ? value : null;
    }

    function reserve(name) {
        try {
            // An element of the page with that id is a window property the
            // engine does not let a definition replace, only an assignment.
            window[name] = undefined;
        } catch (error) {
            // The page defined the name itself (the built-ins came after its
            // scripts); keep() tries again.
        }
        try {
            defineProperty(window, name, {
                get: function () { return keptLibraries[name]; },
                set: function () {},
                enumerable: false,
                configurable: false
            });
        } catch (error) {
            // As above.
        }
    }

    // A later run goes on with the library kept here under that name (kept
    // again: the autofill and the checker take the newest). Where the page
    // took the window's name anyway (the engine lets a function declaration
    // of the page replace any property of the window; a page that ran
    // before the built-ins), ours is put back under it at each evaluation,
    // just before the program's lines, when the engine allows; else the
    // program's lines reach the page's object.
    function keep(name, value) {
        keptLibraries[name] = value;
        if (window[name] === value)
            return;
        try {
            window[name] = value;
        } catch (error) {
            // The page keeps the name.
        }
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
        textsIntact: textsIntact,
        serialize: serialize,
        add: add,
        indexIn: indexIn,
        sort: uncurry(Array.prototype.sort)
    };

    try {
        Object.defineProperty(window, 'TolviBuiltins', { value: Object.freeze(builtins) });
    } catch (error) {
        // A page that took the name first keeps it; this document's
        // libraries then find nothing of theirs to run on, and their names
        // stay the page's.
        return;
    }
    for (var r = 0; r < LIBRARY_NAMES.length; ++r)
        reserve(LIBRARY_NAMES[r]);
});
