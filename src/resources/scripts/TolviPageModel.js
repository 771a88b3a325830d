/*
 * The page model that the detector, the autofill and the forms checker share,
 * so that a form or a field has one number everywhere: the forms of a
 * document in document order, then one more form for the fields that belong
 * to none (present only when there are such fields); in each form its fields
 * in document order, hidden inputs excepted. An index is a position, whether
 * or not the field will be filled.
 *
 * Also here: the kind of a field, and calls of the program's window objects
 * that never throw into the page; whether a member could see a field is
 * asked of the visibility library (TolviPageVisibility.js) through here.
 * Everything the engine provides is taken from the built-ins' registry, B.
 */
(function (window, document) {
    'use strict';

    // Every run evaluates the libraries again, in every frame. A document
    // goes on with the model it keeps (frozen, and kept where the page can
    // neither change nor replace it), so that the engine runs the code it
    // compiled for the runs before instead of compiling the model anew each
    // time.
    var LIBRARY = 'TolviPageModel';
    var kept = B.kept(LIBRARY, LIBRARY);
    if (kept) {
        B.keep(LIBRARY, kept);
        return;
    }

    // What follows is made only where the document keeps none: a document
    // that keeps one evaluates the text again at every run, and the engine
    // then sets up nothing of it.
    (function () {
        var FIELD_SELECTOR = 'input, select, textarea, button';
        var TEXT_INPUTS = dictionary(['text', 'email', 'tel', 'number', 'password', 'search', 'url', 'date',
                                      'datetime-local', 'month', 'week', 'time']);
        // Types as pages nearly always write them: these need no call to be
        // lower-cased (the checker reads every field of every frame at each
        // load, and calls through the built-ins cost).
        var LOWER_CASE_TYPES = dictionary(['text', 'email', 'tel', 'number', 'password', 'search', 'url', 'date',
                                           'datetime-local', 'month', 'week', 'time', 'hidden', 'radio', 'checkbox',
                                           'submit', 'image', 'button', 'reset', 'file']);

        // A set of texts without a prototype: membership is a plain read.
        function dictionary(keys) {
            var set = B.createDictionary();
            for (var i = 0; i < keys.length; ++i)
                set[keys[i]] = true;
            return set;
        }

        // How many answers a list offers, counted up to atMost: options neither
        // shut nor empty. A prompt ("Choisissez", "Chargement…") is none.
        function answersOf(list, atMost) {
            var options = list.options || [];
            var answers = 0;
            for (var i = 0; i < options.length && answers < atMost; ++i) {
                if (!options[i].disabled && '' + options[i].value !== '')
                    ++answers;
            }
            return answers;
        }

        function attribute(element, name) {
            return '' + (element.getAttribute(name) || '');
        }

        // The checker reads every field of every frame at each load, in a window
        // the engine has not run it in before: each call costs there.
        function typeOf(element, fallback) {
            var type = element.getAttribute('type');
            type = type ? '' + type : fallback;
            return LOWER_CASE_TYPES[type] === true ? type : B.toLowerCase(type);
        }

        function inputType(element) {
            return typeOf(element, 'text');
        }

        function isField(element) {
            var tag = element.tagName;
            if (tag === 'INPUT')
                return typeOf(element, 'text') !== 'hidden';
            if (tag === 'BUTTON')
                return typeOf(element, 'submit') === 'submit';
            return tag === 'SELECT' || tag === 'TEXTAREA';
        }

        // The names are those of the detection data.
        function fieldType(element) {
            var tag = element.tagName;
            if (tag === 'SELECT')
                return 'SELECT';
            if (tag === 'TEXTAREA')
                return 'TEXT';
            if (tag === 'BUTTON')
                return 'SUBMIT';
            var type = inputType(element);
            if (TEXT_INPUTS[type] === true)
                return 'TEXT';
            if (type === 'radio')
                return 'RADIO';
            if (type === 'checkbox')
                return 'CHECKBOX';
            if (type === 'submit' || type === 'image')
                return 'SUBMIT';
            return 'UNDEFINED';
        }

        function forms(doc) {
            doc = doc || document;
            var model = B.list();
            var formElements = B.list();
            var documentForms = doc.forms;
            for (var i = 0; i < documentForms.length; ++i) {
                B.add(formElements, documentForms[i]);
                B.add(model, { element: documentForms[i], index: i, fields: B.list() });
            }
            var outside = { element: null, index: -1, fields: B.list() };
            var elements = doc.querySelectorAll(FIELD_SELECTOR);
            // Fields mostly follow one another in their form.
            var lastForm = null;
            var lastOwner = -1;
            for (var j = 0; j < elements.length; ++j) {
                var element = elements[j];
                if (!isField(element))
                    continue;
                var form = element.form || null;
                if (form !== lastForm) {
                    lastForm = form;
                    lastOwner = form ? B.indexIn(formElements, form) : -1;
                }
                var fields = lastOwner < 0 ? outside.fields : model[lastOwner].fields;
                fields[fields.length] = element;
            }
            if (outside.fields.length) {
                outside.index = model.length;
                B.add(model, outside);
            }
            return model;
        }

        // Where a field stands in the model, or null.
        function locate(model, element) {
            for (var i = 0; i < model.length; ++i) {
                var at = B.indexIn(model[i].fields, element);
                if (at >= 0)
                    return { form: i, field: at };
            }
            return null;
        }

        // Whether a member could see each field, and when the page shows its
        // forms as it does for a member: the visibility library's, which comes
        // with detection only (the forms checker runs at every load without
        // it).
        function visibility() {
            return B.kept('TolviPageVisibility', 'TolviPageVisibility');
        }

        function visibilityChecker(win) {
            return visibility().checker(win);
        }

        function whenSettled(win, done) {
            var library = B.kept('TolviSettleWait', 'TolviSettleWait');
            if (library)
                library.whenSettled(win, done);
            else
                done();
        }

        // What shows of an element's box once every box that clips it cut it,
        // in the window's coordinates, or null when it does not show: the
        // detector reads only the texts a member sees around the fields.
        function shownBoxReader(win) {
            return visibility().shownBoxReader(win);
        }

        // Calls a method of a window object of the program with exactly the
        // arguments given; undefined when the object or the method is missing
        // or the call fails.
        function callHost(name, method, args) {
            var host = window[name];
            if (!host || typeof host[method] !== 'function')
                return undefined;
            try {
                return B.apply(host[method], host, args || []);
            } catch (error) {
                return undefined;
            }
        }

        // Whether the document keeps the whole model for a later run: the
        // visibility library comes only with the notifier's evaluation.
        function resume() {
            return !!visibility();
        }

        var model = B.freeze(B.record({
            library: LIBRARY,
            forms: forms,
            locate: locate,
            isField: isField,
            fieldType: fieldType,
            attribute: attribute,
            answersOf: answersOf,
            dictionary: dictionary,
            visibilityChecker: visibilityChecker,
            shownBoxReader: shownBoxReader,
            whenSettled: whenSettled,
            callHost: callHost,
            resume: resume
        }));
        B.keep(LIBRARY, model);
    })();
})(window, document);
