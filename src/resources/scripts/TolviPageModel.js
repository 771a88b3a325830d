/*
 * The page model that the detector, the autofill and the forms checker share,
 * so that a form or a field has one number everywhere: the forms of a
 * document in document order, then one more form for the fields that belong
 * to none (present only when there are such fields); in each form its fields
 * in document order, hidden inputs excepted. An index is a position, whether
 * or not the field will be filled.
 *
 * Also here: the kind of a field, whether a member could see it, and calls of
 * the program's window objects that never throw into the page.
 */
(function (window, document) {
    'use strict';

    var FIELD_SELECTOR = 'input, select, textarea, button';
    var TEXT_INPUTS = {
        text: 1, email: 1, tel: 1, number: 1, password: 1, search: 1, url: 1, date: 1,
        'datetime-local': 1, month: 1, week: 1, time: 1
    };

    function inputType(element) {
        return String(element.getAttribute('type') || 'text').toLowerCase();
    }

    function isField(element) {
        var tag = element.tagName;
        if (tag === 'INPUT')
            return inputType(element) !== 'hidden';
        if (tag === 'BUTTON')
            return String(element.getAttribute('type') || 'submit').toLowerCase() === 'submit';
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
        if (TEXT_INPUTS[type])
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
        var formIndex = new Map();
        var documentForms = doc.forms;
        for (var i = 0; i < documentForms.length; ++i) {
            formIndex.set(documentForms[i], i);
            model.push({ element: documentForms[i], index: i, fields: [] });
        }
        var outside = { element: null, index: -1, fields: [] };
        var elements = doc.querySelectorAll(FIELD_SELECTOR);
        for (var j = 0; j < elements.length; ++j) {
            var element = elements[j];
            if (!isField(element))
                continue;
            var owner = element.form ? formIndex.get(element.form) : undefined;
            (owner === undefined ? outside : model[owner]).fields.push(element);
        }
        if (outside.fields.length) {
            outside.index = model.length;
            model.push(outside);
        }
        return model;
    }

    // Where a field stands in the model, or null.
    function locate(model, element) {
        for (var i = 0; i < model.length; ++i) {
            var at = model[i].fields.indexOf(element);
            if (at >= 0)
                return { form: i, field: at };
        }
        return null;
    }

    // Whether a member could see and reach the element. Styles of ancestors
    // are looked up once per checker, since many fields share them.
    function visibilityChecker(win) {
        win = win || window;
        var hiddenByAncestor = new Map();

        function styleHides(node) {
            if (hiddenByAncestor.has(node))
                return hiddenByAncestor.get(node);
            var style = win.getComputedStyle(node);
            var hides = !style || style.display === 'none' || parseFloat(style.opacity) === 0;
            hiddenByAncestor.set(node, hides);
            return hides;
        }

        function isRendered(element) {
            if (!element.getClientRects().length)
                return false;
            var rect = element.getBoundingClientRect();
            if (rect.width < 2 || rect.height < 2)
                return false;
            if (rect.right + win.pageXOffset <= 0 || rect.bottom + win.pageYOffset <= 0)
                return false;
            var style = win.getComputedStyle(element);
            if (!style || style.visibility === 'hidden')
                return false;
            for (var node = element; node && node.nodeType === 1; node = node.parentElement) {
                if (styleHides(node))
                    return false;
            }
            return true;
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
            return Function.prototype.apply.call(host[method], host, args || []);
        } catch (error) {
            return undefined;
        }
    }

    window.TolviPageModel = {
        forms: forms,
        locate: locate,
        isField: isField,
        fieldType: fieldType,
        visibilityChecker: visibilityChecker,
        callHost: callHost
    };
})(window, document);
