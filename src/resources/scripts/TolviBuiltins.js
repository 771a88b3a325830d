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
 *    It answers only once its name is in place. A page that holds the name
 *    for good keeps the libraries out of its document;
 *  - arm for lines: the program's own lines ("TolviDetector.execute();" and
 *    the like) are the body of a strict function that the program hands
 *    "TolviBuiltins(...)", which calls it with the libraries the document
 *    keeps, as its parameters named after them (LINES_NAMES); what the
 *    lines return is the evaluation's value. No eval: a page whose security
 *    policy forbids it still runs them;
 *  - paints: the libraries ask the program's paint judgement about a field.
 *
 * What a page's prototypes never receive. Everything the libraries make
 * runs in the page's own world: an object written as a literal inherits
 * Object.prototype, a list Array.prototype, a function Function.prototype,
 * and the page may put getters and setters there, under any name, an index
 * ("0") or "toJSON" included. The engine then hands them whatever asks them:
 * the object a missing member is read from, a member assigned that the
 * object does not own and its value, an item written past a list's end,
 * what the engine's own JSON writer, sort or Array methods go through, a
 * property's descriptor (every one of its six members is read through its
 * prototypes). So the libraries, and every line added to them, hold to
 * this:
 *  - objects that gain members after they are made, or that are asked for
 *    members they may lack (options, registries, what goes to the program,
 *    what the program's lines drive), have no prototype:
 *    B.createDictionary(), or B.record({...}) for one written as a literal
 *    (for objects made once, not by the thousand). A literal is fine only
 *    where it names every member the object will ever have and only those
 *    are read;
 *  - constructors' prototypes have none either (Reader.prototype =
 *    B.createDictionary()), or the members "this.x = ..." sets in them ask
 *    Object.prototype;
 *  - lists are made by B.list(...) (a list without prototype, which the
 *    engine still reads and writes as a list); B.add() appends to any list.
 *    A literal list is for constants read within their length;
 *  - a member an object may lack is read B.own(object, name); a member is
 *    put on a function or on an object with a prototype by B.put(object,
 *    name, value); descriptors go through B.defineProperty(object, name,
 *    members), never the engine's with a literal;
 *  - no method of a library's value is called through its prototype
 *    (list.push, fn.call, text.replace where the page may have replaced
 *    it): B's own copies take the value as their first argument. The
 *    engine's sort, its Array methods and its lists of names
 *    (Object.keys, getOwnPropertyNames) are not used at all: they write
 *    the lists they make through Array.prototype (B.sort, for-in with
 *    B.hasOwn);
 *  - what goes to the program as JSON goes through B.serialize(), what the
 *    lines return to it has no prototype (the program reads it through
 *    every enumerable member of its prototypes).
 * The stale-proof test (tst_PagePrototypes) puts accessors for every name
 * these texts hold on the page's prototypes, and fails on anything of the
 * program they receive.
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
    // The channel's methods, taken now: the engine makes each method object
    // the first time it is read and gives it its members by assignment,
    // which a setter the page put on Function.prototype would receive.
    var answerTo = channel.answer;
    var paintsOf = channel.paints;
    var LIBRARY = 'TolviBuiltins';
    var FunctionPrototype = Function.prototype;
    // uncurry(method)(object, a, b) runs method on object, through the bound
    // engine call: nothing the page changes later is consulted.
    var uncurry = FunctionPrototype.bind.bind(FunctionPrototype.call);
    var bindTo = uncurry(FunctionPrototype.bind);
    var applyTo = uncurry(FunctionPrototype.apply);
    var StringPrototype = String.prototype;
    var ObjectPrototype = Object.prototype;
    var ArrayPrototype = Array.prototype;
    var hasOwn = uncurry(ObjectPrototype.hasOwnProperty);
    var create = Object.create;
    var defineProperty = Object.defineProperty;
    var getOwnPropertyDescriptor = Object.getOwnPropertyDescriptor;
    var getPrototypeOf = Object.getPrototypeOf;
    var setPrototypeOf = Object.setPrototypeOf;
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

    // Whether an object or one of its prototypes holds a member of that
    // name, asked of each one's own members: no getter of the page runs.
    function holds(object, name) {
        for (; object; object = getPrototypeOf(object)) {
            if (hasOwn(object, name))
                return true;
        }
        return false;
    }

    // The engine's JSON writer is much faster; it reads each object's
    // "toJSON" through its prototypes, which the page may have given one
    // (a getter, a stub): it is used only while neither the objects' nor
    // the lists' prototypes hold any.
    function serialize(value) {
        if (stringify && !holds(ObjectPrototype, 'toJSON') && !holds(ArrayPrototype, 'toJSON'))
            return stringify(value);
        return write(value);
    }

    // An object without prototype: what it does not own is undefined,
    // whatever the page put on Object.prototype.
    function createDictionary() {
        return create(null);
    }

    // An object written as a literal, its prototype taken away: what it
    // does not own is then undefined. For objects made once (a library's
    // members, options), not by the thousand: each such object is laid out
    // apart by the engine.
    function record(members) {
        return setPrototypeOf(members, null);
    }

    // A list without prototype, which the engine still takes for a list
    // (its JSON writer, the program's reading of it): an item written past
    // its end, or read there, asks nothing of Array.prototype. A class is
    // the one way this engine makes such lists at the cost of plain ones.
    var List = (function () {
        class List extends Array {
            constructor() {
                super();
            }
        }
        return List;
    })();
    var LIST_PROTOTYPE = List.prototype;
    defineProperty(LIST_PROTOTYPE, 'constructor', record({ value: undefined }));
    setPrototypeOf(LIST_PROTOTYPE, null);

    function list() {
        var made = new List();
        for (var i = 0; i < arguments.length; ++i)
            made[i] = arguments[i];
        return made;
    }

    // The six members the engine reads of a property's descriptor, each
    // through the descriptor's prototypes.
    var DESCRIBED = ['value', 'writable', 'enumerable', 'configurable', 'get', 'set'];

    function descriptor(members) {
        var made = create(null);
        for (var i = 0; i < DESCRIBED.length; ++i) {
            if (hasOwn(members, DESCRIBED[i]))
                made[DESCRIBED[i]] = members[DESCRIBED[i]];
        }
        return made;
    }

    // Object.defineProperty, with the descriptor's members copied onto an
    // object without prototype first.
    function define(object, name, members) {
        return defineProperty(object, name, descriptor(members));
    }

    var APPENDED = create(null);
    APPENDED.writable = true;
    APPENDED.enumerable = true;
    APPENDED.configurable = true;

    // Puts a member on an object as its own, as an assignment of a member it
    // does not own would, without asking its prototypes (a function's,
    // Function.prototype).
    function put(object, name, value) {
        APPENDED.value = value;
        try {
            defineProperty(object, name, APPENDED);
        } finally {
            APPENDED.value = undefined;
        }
        return value;
    }

    // A member the object owns, or undefined: nothing it lacks is asked of
    // its prototypes.
    function own(object, name) {
        return object !== null && object !== undefined && hasOwn(object, name) ? object[name] : undefined;
    }

    // Appends to any list: a list of the engine's (a split) is written as
    // its own item.
    function add(list, item) {
        if (getPrototypeOf(list) === LIST_PROTOTYPE)
            list[list.length] = item;
        else
            put(list, list.length, item);
        return list;
    }

    // Sorts a list in place by compare(a, b), keeping the order of those it
    // finds equal. The engine's own sort goes through lists of its making,
    // written through Array.prototype.
    function sort(items, compare) {
        var count = items.length;
        var from = items;
        var to = new List();
        for (var width = 1; width < count; width *= 2) {
            for (var start = 0; start < count; start += 2 * width) {
                var middle = start + width < count ? start + width : count;
                var end = middle + width < count ? middle + width : count;
                var left = start;
                var right = middle;
                for (var at = start; at < end; ++at) {
                    if (left < middle && (right >= end || compare(from[left], from[right]) <= 0))
                        to[at] = from[left++];
                    else
                        to[at] = from[right++];
                }
            }
            var swap = from;
            from = to;
            to = swap;
        }
        if (from !== items) {
            for (var i = 0; i < count; ++i)
                items[i] = from[i];
        }
        return items;
    }

    function indexIn(list, item) {
        for (var i = 0; i < list.length; ++i) {
            if (list[i] === item)
                return i;
        }
        return -1;
    }

    // The methods of texts the libraries call most, as the engine made them,
    // and what they rely on.
    var RegExpPrototype = RegExp.prototype;
    var NATIVE_METHODS = list(
        list(StringPrototype, 'replace'), list(StringPrototype, 'trim'), list(StringPrototype, 'slice'),
        list(StringPrototype, 'toLowerCase'), list(StringPrototype, 'split'), list(StringPrototype, 'indexOf'),
        list(RegExpPrototype, 'test'), list(RegExpPrototype, 'exec'));
    for (var i = 0; i < NATIVE_METHODS.length; ++i)
        add(NATIVE_METHODS[i], NATIVE_METHODS[i][0][NATIVE_METHODS[i][1]]);

    // Whether a text's own methods may be called directly: the page left
    // them (and what they rely on) as they were, asked of their
    // descriptors (a getter of the page's would be handed the text at each
    // call). Calls through the bound copies cost several times as much in
    // this engine.
    function textsIntact() {
        for (var i = 0; i < NATIVE_METHODS.length; ++i) {
            var method = NATIVE_METHODS[i];
            var property = getOwnPropertyDescriptor(method[0], method[1]);
            if (!property || own(property, 'value') !== method[2])
                return false;
        }
        return true;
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
    var putBack = list();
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

    // What the engine makes of a value in a text box: the value fit asks it
    // of a copy of the field that no document holds, through the engine's
    // own members taken here. The page's accessors on the fields'
    // prototypes would otherwise be handed the copy, and with it a value the
    // autofill then withholds.
    function engineAccessor(prototype, name, part) {
        var property = prototype ? getOwnPropertyDescriptor(prototype, name) : undefined;
        var accessor = own(property, part);
        return typeof accessor === 'function' ? uncurry(accessor) : null;
    }

    function methodOf(constructor, name) {
        var method = constructor && constructor.prototype ? constructor.prototype[name] : null;
        return typeof method === 'function' ? uncurry(method) : null;
    }

    var InputPrototype = window.HTMLInputElement ? window.HTMLInputElement.prototype : null;
    var setInputValue = engineAccessor(InputPrototype, 'value', 'set');
    var inputValue = engineAccessor(InputPrototype, 'value', 'get');
    var inputValidity = engineAccessor(InputPrototype, 'validity', 'get');
    // Where the built-ins come after the page's scripts, these may be gone.
    var cloneNode = methodOf(window.Node, 'cloneNode');
    var removeAttribute = methodOf(window.Element, 'removeAttribute');
    var ValidityPrototype = window.ValidityState ? window.ValidityState.prototype : null;
    var VALIDITY_FLAGS = list('typeMismatch', 'badInput', 'patternMismatch', 'rangeUnderflow', 'rangeOverflow',
                              'stepMismatch');
    var validityFlags = list();
    for (var f = 0; f < VALIDITY_FLAGS.length; ++f)
        add(validityFlags, engineAccessor(ValidityPrototype, VALIDITY_FLAGS[f], 'get'));

    // The value the copy keeps and its validity's flags (by name, those the
    // engine gives), or null for a field that is no text box of the engine's.
    function inputVerdict(field, value) {
        if (!setInputValue || !inputValue || !inputValidity || !cloneNode || !removeAttribute)
            return null;
        var copy = cloneNode(field, false);
        if (getPrototypeOf(copy) !== InputPrototype)
            return null;
        removeAttribute(copy, 'readonly');
        removeAttribute(copy, 'disabled');
        setInputValue(copy, value);
        var verdict = createDictionary();
        verdict.value = '' + inputValue(copy);
        var validity = inputValidity(copy);
        for (var i = 0; i < VALIDITY_FLAGS.length; ++i)
            verdict[VALIDITY_FLAGS[i]] = !!(validity && validityFlags[i] && validityFlags[i](validity));
        return verdict;
    }

    // The libraries the document keeps (the page model, its visibility, the
    // notifier, the detector) and those the program drives by name (the
    // autofill, the forms checker), each under its name: what a library
    // keeps here only the libraries and the program's lines ever see.
    var keptLibraries = Object.create(null);

    function kept(name, library) {
        var value = hasOwn(keptLibraries, name) ? keptLibraries[name] : null;
        return value && own(value, 'library') === library ? value : null;
    }

    function keep(name, value) {
        keptLibraries[name] = value;
    }

    // The program's lines name the libraries they use.
    function keptUnder(name) {
        return hasOwn(keptLibraries, name) ? keptLibraries[name] : undefined;
    }

    var builtins = record({
        library: LIBRARY,
        apply: applyTo,
        hasOwn: hasOwn,
        own: own,
        createDictionary: createDictionary,
        record: record,
        list: list,
        put: put,
        defineProperty: define,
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
            return invoke(paintsOf, channel, element, rival, left, top, width, height);
        },
        textsIntact: textsIntact,
        serialize: serialize,
        add: add,
        inputVerdict: inputVerdict,
        indexIn: indexIn,
        sort: sort
    });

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
        return own(getOwnPropertyDescriptor(window, HAND_OVER), 'value');
    }

    // An element of the page with that id is a window property that only an
    // assignment replaces; a name the page holds with a setter, or for
    // good, is left to it.
    function putUnderName(offered) {
        var property = getOwnPropertyDescriptor(window, HAND_OVER);
        try {
            if (!property || property.configurable)
                define(window, HAND_OVER, { value: offered, configurable: true });
            else if (!hasOwn(property, 'get') && !hasOwn(property, 'set'))
                window[HAND_OVER] = offered;
        } catch (error) {
            // The page holds the name for good.
        }
        return offeredUnder() === offered;
    }

    // The hand-over answers only once its name is in place: nothing that
    // runs while it is put there finds it live.
    function arm(offering) {
        disarm();
        var offered = function (library) {
            if (offered !== handOver)
                return undefined;
            disarm();
            return offering(library);
        };
        if (!putUnderName(offered))
            return false;
        handOver = offered;
        return true;
    }

    function handToLibrary(library) {
        if (typeof library === 'function')
            library(builtins);
    }

    // The parameters of the lines' function, in this order (the program's
    // LibraryChannel names them so): undefined where the document keeps no
    // such library, so that no name of the page's stands for one.
    var LINES_NAMES = list('TolviPageModel', 'TolviPageVisibility', 'TolviNotifier', 'TolviDetector',
                           'TolviAutofill', 'TolviFormsChecker');
    function handToLines(lines) {
        if (typeof lines !== 'function')
            return undefined;
        var libraries = list();
        for (var at = 0; at < LINES_NAMES.length; ++at)
            libraries[at] = keptUnder(LINES_NAMES[at]);
        return applyTo(lines, undefined, libraries);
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
            invoke(answerTo, channel, value);
        } catch (error) {
            // The program no longer waits for it.
        }
    }

    channel.sig_arm.connect(function () {
        answer(function () { return arm(handToLibrary); });
    });
    channel.sig_armLines.connect(function () {
        answer(function () { return arm(handToLines); });
    });
    channel.sig_disarm.connect(disarm);
})(window, (function (name) {
    var channel = window[name];
    delete window[name];
    return channel;
})('TolviLibraryChannel'));
