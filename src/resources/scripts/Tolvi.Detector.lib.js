/*
 * Describes the forms of this frame for the program: for every field of the
 * page model its kind, attributes, options and the texts a member reads
 * around it. The program adds the frame's place and address and joins the
 * frames of the page. What a member typed is never read. describe() takes
 * any document this frame can reach.
 */
(function (window, document) {
    'use strict';

    var NAME = 'Tolvi.Detector.lib.js';
    var VERSION = [1, 0, 0];
    var TAG = 'TolviDetector';
    var MAX_TEXT = 200;
    var MAX_TEXTS = 8;
    var MAX_STEPS_BACK = 400;
    var DELAY_AFTER_FOCUS = 30;
    var DELAY_BEFORE_BLURRING = 30;
    var DELAY_BEFORE_NEXT_FIELD = 60;
    // Text under these is not something a member reads as a question.
    var SILENT_TAGS = {
        SCRIPT: 1, STYLE: 1, NOSCRIPT: 1, TEMPLATE: 1, SELECT: 1, OPTION: 1, OPTGROUP: 1,
        TEXTAREA: 1, BUTTON: 1, DATALIST: 1
    };

    var model = window.TolviPageModel;
    var notifier = window.TolviNotifier;

    if (window.TolviDetector && typeof window.TolviDetector.stop === 'function')
        window.TolviDetector.stop();

    function cleanText(text) {
        return String(text || '').replace(/\s+/g, ' ').trim().slice(0, MAX_TEXT);
    }

    function TextList() {
        this.items = [];
    }
    TextList.prototype.add = function (text) {
        var clean = cleanText(text);
        if (clean && this.items.length < MAX_TEXTS && this.items.indexOf(clean) < 0)
            this.items.push(clean);
    };
    TextList.prototype.has = function (text) {
        return this.items.indexOf(cleanText(text)) >= 0;
    };

    function silentParent(node) {
        var parent = node.parentNode;
        return parent && parent.nodeType === 1 && SILENT_TAGS[parent.tagName] === 1;
    }

    // The text a member reads in an element, without what its own controls
    // hold (option lists, buttons).
    function readableText(root) {
        var walker = root.ownerDocument.createTreeWalker(root, NodeFilter.SHOW_ELEMENT | NodeFilter.SHOW_TEXT, {
            acceptNode: function (node) {
                if (node.nodeType === 1)
                    return SILENT_TAGS[node.tagName] === 1 ? NodeFilter.FILTER_REJECT : NodeFilter.FILTER_SKIP;
                return NodeFilter.FILTER_ACCEPT;
            }
        }, false);
        var parts = [];
        while (walker.nextNode())
            parts.push(walker.currentNode.nodeValue);
        return cleanText(parts.join(' '));
    }

    // What a field's question may be written in: its table row, list item,
    // paragraph, fieldset or form, at most.
    var QUESTION_SCOPES = { TR: 1, LI: 1, P: 1, DT: 1, DD: 1, FIELDSET: 1, FORM: 1 };

    function questionScope(element) {
        for (var node = element.parentElement; node; node = node.parentElement) {
            if (QUESTION_SCOPES[node.tagName] === 1)
                return node;
        }
        var doc = element.ownerDocument;
        return doc.body || doc.documentElement;
    }

    // Another field's label is that field's question, not this one's.
    function inFieldLabel(node, scope) {
        for (var parent = node.parentNode; parent && parent !== scope; parent = parent.parentNode) {
            if (parent.tagName === 'LABEL')
                return !!(parent.control || parent.htmlFor);
        }
        return false;
    }

    // The closest text before the element within its question's scope.
    function precedingText(element) {
        var scope = questionScope(element);
        var walker = element.ownerDocument.createTreeWalker(scope, NodeFilter.SHOW_TEXT, null, false);
        walker.currentNode = element;
        for (var steps = 0; steps < MAX_STEPS_BACK && walker.previousNode(); ++steps) {
            var node = walker.currentNode;
            if (silentParent(node) || inFieldLabel(node, scope))
                continue;
            var text = cleanText(node.nodeValue);
            if (text)
                return text;
        }
        return '';
    }

    function labelsOf(element) {
        if (element.labels)
            return element.labels;
        var found = [];
        for (var node = element.parentElement; node; node = node.parentElement) {
            if (node.tagName === 'LABEL')
                found.push(node);
        }
        if (element.id) {
            var byFor = element.ownerDocument.querySelectorAll('label[for]');
            for (var i = 0; i < byFor.length; ++i) {
                if (byFor[i].htmlFor === element.id)
                    found.push(byFor[i]);
            }
        }
        return found;
    }

    function associatedTexts(element) {
        var texts = new TextList();
        var labels = labelsOf(element);
        for (var i = 0; i < labels.length; ++i)
            texts.add(readableText(labels[i]));
        texts.add(element.getAttribute('aria-label'));
        var labelledBy = String(element.getAttribute('aria-labelledby') || '').split(/\s+/);
        for (var j = 0; j < labelledBy.length; ++j) {
            var labelElement = labelledBy[j] ? element.ownerDocument.getElementById(labelledBy[j]) : null;
            if (labelElement)
                texts.add(readableText(labelElement));
        }
        texts.add(element.getAttribute('placeholder'));
        texts.add(element.getAttribute('title'));
        return texts;
    }

    function legendOf(element) {
        for (var node = element.parentElement; node; node = node.parentElement) {
            if (node.tagName === 'FIELDSET') {
                var legend = node.querySelector('legend');
                return legend ? readableText(legend) : '';
            }
        }
        return '';
    }

    // The question a group of boxes or radio buttons answers: its legend, or
    // the text before its first member.
    function groupQuestion(element, fields, type) {
        var name = element.name;
        if (!name || (type !== 'RADIO' && type !== 'CHECKBOX'))
            return '';
        var first = null;
        var members = 0;
        for (var i = 0; i < fields.length; ++i) {
            if (fields[i].name === name && model.fieldType(fields[i]) === type) {
                first = first || fields[i];
                ++members;
            }
        }
        if (members < 2)
            return '';
        return legendOf(element) || precedingText(first);
    }

    function optionValues(element, type) {
        var values = {};
        if (type === 'SELECT') {
            var options = element.options;
            for (var i = 0; i < options.length; ++i) {
                var key = options[i].value;
                if (key !== '' && !Object.prototype.hasOwnProperty.call(values, key))
                    values[key] = cleanText(options[i].text);
            }
        } else if (type === 'RADIO' || type === 'CHECKBOX' || type === 'SUBMIT'
                   || (element.tagName === 'INPUT' && /^(button|reset)$/i.test(element.type))) {
            values['0'] = cleanText(element.value || (element.tagName === 'BUTTON' ? readableText(element) : ''));
        }
        return values;
    }

    function describeField(element, index, fields, isVisible) {
        var type = model.fieldType(element);
        var values = optionValues(element, type);
        var associated = associatedTexts(element);
        var probable = new TextList();
        probable.add(element.name);
        probable.add(element.id);
        probable.add(groupQuestion(element, fields, type));
        var before = precedingText(element);
        if (!associated.has(before))
            probable.add(before);
        var skippable = !isVisible(element) || element.disabled;
        return {
            index: index,
            type: type,
            id: String(element.id || ''),
            name: String(element.name || ''),
            has_multiple_values: Object.keys(values).length > 0,
            values: values,
            associated_texts: associated.items,
            probable_associated_texts: probable.items,
            detections: {},
            delay: skippable ? 0 : DELAY_BEFORE_NEXT_FIELD,
            delay_after_focus: skippable ? 0 : DELAY_AFTER_FOCUS,
            delay_before_blurring: skippable ? 0 : DELAY_BEFORE_BLURRING,
            delay_before_next_field: skippable ? 0 : DELAY_BEFORE_NEXT_FIELD,
            is_skippable: skippable
        };
    }

    function describeForm(entry, index, minimumFields, isVisible) {
        var fields = [];
        var fillable = 0;
        for (var i = 0; i < entry.fields.length; ++i) {
            var field = describeField(entry.fields[i], i, entry.fields, isVisible);
            if (!field.is_skippable && field.type !== 'SUBMIT')
                ++fillable;
            fields.push(field);
        }
        return {
            index: index,
            fields_count: fields.length,
            fields: fields,
            is_skippable: fillable < minimumFields
        };
    }

    // The frame as the program reads it; the program sets its index and
    // address.
    function describe(doc, minimumFields) {
        var entries = model.forms(doc);
        var isVisible = model.visibilityChecker(doc.defaultView);
        var forms = [];
        var usable = 0;
        for (var i = 0; i < entries.length; ++i) {
            var form = describeForm(entries[i], i, minimumFields, isVisible);
            if (!form.is_skippable)
                ++usable;
            forms.push(form);
        }
        return { forms_count: forms.length, forms: forms, is_skippable: usable === 0 };
    }

    var detector = {
        debug: false,
        minimumFieldsCountRequired: 2,
        describe: function (doc) {
            return describe(doc || document, this.minimumFieldsCountRequired);
        },
        execute: function () {
            notifier.detectionStarted();
            var frame;
            try {
                frame = this.describe(document);
            } catch (error) {
                notifier.error(TAG, 'Detection failed', error);
                notifier.detectionEnded(false, '');
                return;
            }
            if (this.debug)
                notifier.log(TAG, frame.forms_count + ' form(s) found.', false);
            notifier.detectionEnded(true, JSON.stringify(frame));
        },
        sendScriptVersion: function () {
            notifier.sendScriptVersion(NAME, VERSION);
        },
        // Detection leaves nothing running behind it.
        stop: function () {}
    };

    window.TolviDetector = detector;
})(window, document);
