/*
 * The page model that the detector, the autofill and the forms checker share,
 * so that a form or a field has one number everywhere: the forms of a
 * document in document order, then one more form for the fields that belong
 * to none (present only when there are such fields); in each form its fields
 * in document order, hidden inputs excepted. An index is a position, whether
 * or not the field will be filled.
 *
 * Also here: the kind of a field, whether a member could see it, and calls of
 * the program's window objects that never throw into the page. Everything
 * the engine provides is taken from TolviBuiltins.
 */
(function (window, document) {
    'use strict';

    var B = window.TolviBuiltins;
    if (!B || B.library !== 'TolviBuiltins')
        return;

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
        var model = [];
        var formElements = [];
        var documentForms = doc.forms;
        for (var i = 0; i < documentForms.length; ++i) {
            B.add(formElements, documentForms[i]);
            B.add(model, { element: documentForms[i], index: i, fields: [] });
        }
        var outside = { element: null, index: -1, fields: [] };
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

    // Whether a member could see and reach the element. Fields come in
    // document order and share most of their ancestors: the ancestors of the
    // last field asked about, with their styles, are kept for the next.
    function visibilityChecker(win) {
        win = win || window;
        // Another document's window (the test bench describes frames from
        // the main one) is asked directly.
        var computedStyle = win === window ? B.getComputedStyle : function (node) {
            return win.getComputedStyle(node);
        };
        var chain = [];

        function hides(node) {
            var style = computedStyle(node);
            return !style || style.display === 'none' || B.parseFloat(style.opacity) === 0;
        }

        function linkOf(node) {
            for (var i = 0; i < chain.length; ++i) {
                if (chain[i].node === node)
                    return i;
            }
            return -1;
        }

        // Whether the element or one of its ancestors takes it off the page.
        function hiddenByAncestor(element) {
            var walked = [];
            var known = -1;
            for (var node = element; node && node.nodeType === 1 && known < 0; node = node.parentElement) {
                known = linkOf(node);
                if (known < 0)
                    B.add(walked, { node: node, hidden: hides(node), hiddenUp: false });
            }
            var up = known >= 0 && chain[known].hiddenUp;
            for (var i = walked.length - 1; i >= 0; --i) {
                up = up || walked[i].hidden;
                walked[i].hiddenUp = up;
            }
            for (var k = known; k >= 0 && k < chain.length; ++k)
                B.add(walked, chain[k]);
            chain = walked;
            return up;
        }

        function isRendered(element) {
            if (!element.getClientRects().length)
                return false;
            var rect = element.getBoundingClientRect();
            if (rect.width < 2 || rect.height < 2)
                return false;
            if (rect.right + win.pageXOffset <= 0 || rect.bottom + win.pageYOffset <= 0)
                return false;
            var style = computedStyle(element);
            if (!style || style.visibility === 'hidden')
                return false;
            return !hiddenByAncestor(element);
        }

        // Styled boxes often hide the input itself behind their label.
        function hasVisibleLabel(element) {
            var labels = element.labels || [];
            for (var i = 0; i < labels.length; ++i) {
                if (isRendered(labels[i]))
                    return true;
            }
            return false;
        }

        return function (element) {
            if (isRendered(element))
                return true;
            var type = fieldType(element);
            return (type === 'RADIO' || type === 'CHECKBOX') && hasVisibleLabel(element);
        };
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

    window.TolviPageModel = {
        forms: forms,
        locate: locate,
        isField: isField,
        fieldType: fieldType,
        attribute: attribute,
        visibilityChecker: visibilityChecker,
        callHost: callHost
    };
})(window, document);
