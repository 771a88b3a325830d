/*
 * Describes the forms of this frame for the program: for every field of the
 * page model its kind, attributes, options and the texts a member reads
 * around it (read by the caption reader, TolviCaptionReader.js). The
 * program adds the frame's place and address and joins the frames of the
 * page. What a member typed is never read. describe() takes any document
 * this frame can reach.
 */
(function (window, document) {
    'use strict';

    var model = B.kept('TolviPageModel', 'TolviPageModel');
    var notifier = B.kept('TolviNotifier', 'TolviNotifier');
    var captions = B.kept('TolviCaptionReader', 'TolviCaptionReader');
    if (!model || !notifier || !captions)
        return;

    var NAME = 'Tolvi.Detector.lib.js';
    var MINIMUM_FIELDS = 2;

    // A document goes on with the detector it keeps on this model and this
    // notifier (kept where the page can neither replace it nor change its
    // members), its options back to a new detector's: the engine runs the
    // code it compiled for the runs before instead of compiling the
    // detector anew each time. One kept by an earlier copy of the library,
    // without resume(), is made anew.
    var kept = B.kept('TolviDetector', NAME);
    if (kept && typeof kept.resume === 'function' && kept.resume())
        return;

    // What follows is made only where the document keeps none: a document
    // that keeps one evaluates the text again at every run, and the engine
    // then sets up nothing of it.
    (function () {
        var VERSION = [1, 2, 0];
        var TAG = 'TolviDetector';
        var MAX_ANSWER = 20;
        var DELAY_AFTER_FOCUS = 30;
        var DELAY_BEFORE_BLURRING = 30;
        var DELAY_BEFORE_NEXT_FIELD = 60;
        var MAX_TEXT = captions.MAX_TEXT;
        var Reader = captions.Reader;
        var TextList = captions.TextList;
        var cleanText = captions.cleanText;
        var readableText = captions.readableText;
        var nameWords = captions.nameWords;
        var hasWords = captions.hasWords;
        var isBox = captions.isBox;
        var isTyped = captions.isTyped;

        function hasOwnCaption(element, reader) {
            return !!(reader.labelsOf(element).length || element.getAttribute('aria-label')
                      || element.getAttribute('aria-labelledby'));
        }

        // The text a box without a caption of its own shows after it.
        function boxTrail(element, reader, region) {
            if (hasOwnCaption(element, reader))
                return '';
            var field = region.fieldOf(element);
            var after = field ? region.trailingOf(field) : null;
            return after ? after.text : '';
        }

        // The text a box shows as its own: its label, or the text after it.
        function boxText(element, reader, region) {
            var labels = reader.labelsOf(element);
            return labels.length ? readableText(labels[0]) : boxTrail(element, reader, region);
        }

        // The text a field reads before it where it stands, not its own label.
        function precedingText(element, region) {
            var field = region.fieldOf(element);
            return field ? region.reader.textBefore(field, region) : '';
        }

        function associatedTexts(element, type, reader, region) {
            var texts = new TextList();
            var labels = reader.labelsOf(element);
            for (var i = 0; i < labels.length; ++i)
                texts.add(readableText(labels[i]));
            var ariaLabel = element.getAttribute('aria-label');
            texts.add(ariaLabel);
            var labelledBy = B.split(model.attribute(element, 'aria-labelledby'), /\s+/);
            texts.captioned = labels.length > 0 || !!ariaLabel || labelledBy.length > 1 || !!labelledBy[0];
            for (var j = 0; j < labelledBy.length; ++j) {
                var labelElement = labelledBy[j] ? element.ownerDocument.getElementById(labelledBy[j]) : null;
                if (labelElement)
                    texts.add(readableText(labelElement));
            }
            texts.add(captions.hintOf(element));
            texts.add(element.getAttribute('title'));
            if (isBox(type))
                texts.add(boxTrail(element, reader, region));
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

        // "Mme", "Monsieur": an answer among others, not a question of its own.
        function isAnswerBox(element, type, reader, region) {
            if (!element || model.fieldType(element) !== type)
                return false;
            var text = boxText(element, reader, region);
            return text.length <= MAX_ANSWER && B.split(text, ' ').length <= 2;
        }

        function neighbour(reader, element, step) {
            var at = reader.finder.find(element);
            return at < 0 ? null : reader.fields[at + step] || null;
        }

        // The first of the boxes of its kind that follow one another with
        // nothing but their own short texts between them (boxes named apart,
        // such as "Mme" and "M." as two check boxes), or null.
        function firstOfAnswers(element, type, reader, region) {
            if (!isAnswerBox(element, type, reader, region))
                return null;
            var first = element;
            var previous = neighbour(reader, first, -1);
            while (isAnswerBox(previous, type, reader, region) && !precedingText(first, region)) {
                first = previous;
                previous = neighbour(reader, first, -1);
            }
            var next = neighbour(reader, element, 1);
            var alone = first === element
                        && !(isAnswerBox(next, type, reader, region) && !precedingText(next, region));
            return alone ? null : first;
        }

        // The question a group of boxes or radio buttons answers: its legend, or
        // the text before its first member.
        function groupQuestion(element, fields, type, reader, region) {
            if (!isBox(type))
                return '';
            var first = null;
            var members = 0;
            for (var i = 0; element.name && i < fields.length; ++i) {
                if (fields[i].name === element.name && model.fieldType(fields[i]) === type) {
                    first = first || fields[i];
                    ++members;
                }
            }
            if (members < 2)
                first = firstOfAnswers(element, type, reader, region);
            if (!first)
                return '';
            return legendOf(element) || precedingText(first, region);
        }

        function optionValues(element, type) {
            var values = B.createDictionary();
            var count = 0;
            if (type === 'SELECT') {
                // Lists of years run to a hundred options: each is read once.
                var options = element.options;
                for (var i = 0, length = options.length; i < length; ++i) {
                    var option = options[i];
                    if (!option)
                        break;
                    var key = '' + option.value;
                    // A dictionary holds no other members: absent is undefined.
                    if (key !== '' && values[key] === undefined) {
                        // The engine gives an option's text with its blanks
                        // collapsed already.
                        var text = '' + option.text;
                        values[key] = text.length > MAX_TEXT ? B.slice(text, 0, MAX_TEXT) : text;
                        ++count;
                    }
                }
            } else if (isBox(type) || type === 'SUBMIT'
                       || (element.tagName === 'INPUT' && B.test(/^(button|reset)$/i, '' + element.type))) {
                values['0'] = cleanText(element.value || (element.tagName === 'BUTTON' ? readableText(element) : ''));
                count = 1;
            }
            return { values: values, count: count };
        }

        // A list the page keeps shut, with nothing to choose yet, until it
        // fills it from the answer before it (the communes of a postal code):
        // it is the member's to fill, and the autofill waits for it.
        function isShutUntilFilled(element) {
            return element.tagName === 'SELECT' && element.disabled && model.answersOf(element, 1) === 0;
        }

        function describeField(element, index, fields, seen, reader, region) {
            var type = model.fieldType(element);
            var options = optionValues(element, type);
            var associated = associatedTexts(element, type, reader, region);
            var probable = new TextList();
            var name = nameWords(element.name);
            var id = nameWords(element.id);
            probable.addName(element.name, name);
            // An id that says what the name says adds nothing.
            if (id !== name)
                probable.addName(element.id, id);
            probable.add(groupQuestion(element, fields, type, reader, region));
            var before = precedingText(element, region);
            if (!associated.has(before))
                probable.add(before);
            var field = region.fieldOf(element);
            if (field && !associated.captioned && isTyped(type) && !hasWords(before))
                probable.add(reader.positional(field, region));
            var skippable = !seen || (element.disabled && !isShutUntilFilled(element));
            return {
                index: index,
                type: type,
                id: '' + (element.id || ''),
                name: '' + (element.name || ''),
                has_multiple_values: options.count > 0,
                values: options.values,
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

        function describeForm(entry, index, minimumFields, seen, reader) {
            var region = reader.regionOf(entry);
            var fields = B.list();
            var fillable = 0;
            for (var i = 0; i < entry.fields.length; ++i) {
                var field = describeField(entry.fields[i], i, entry.fields, seen[i], reader, region);
                if (!field.is_skippable && field.type !== 'SUBMIT')
                    ++fillable;
                B.add(fields, field);
            }
            return {
                index: index,
                fields_count: fields.length,
                fields: fields,
                is_skippable: fillable < minimumFields
            };
        }

        // Whether each field of each form is seen, asked in one pass over the
        // frame's fields: what is scrolled to ask is scrolled once.
        function whatIsSeen(entries, win) {
            var fields = B.list();
            for (var i = 0; i < entries.length; ++i) {
                for (var j = 0; j < entries[i].fields.length; ++j)
                    B.add(fields, entries[i].fields[j]);
            }
            var seen = model.visibilityChecker(win).all(fields);
            var byForm = B.list();
            var at = 0;
            for (var k = 0; k < entries.length; ++k) {
                byForm[k] = B.list();
                for (var m = 0; m < entries[k].fields.length; ++m)
                    byForm[k][m] = seen[at++];
            }
            return byForm;
        }

        // The frame as the program reads it; the program sets its index and
        // address.
        function describe(doc, minimumFields) {
            captions.prepare(doc);
            var entries = model.forms(doc);
            var seen = whatIsSeen(entries, doc.defaultView);
            var reader = new Reader(doc, entries, seen);
            var forms = B.list();
            var usable = 0;
            for (var i = 0; i < entries.length; ++i) {
                var form = describeForm(entries[i], i, minimumFields, seen[i], reader);
                if (!form.is_skippable)
                    ++usable;
                B.add(forms, form);
            }
            return { forms_count: forms.length, forms: forms, is_skippable: usable === 0 };
        }

        // A later run of the document goes on with the detector: only its
        // options change, its other members stay as they are and it takes none
        // of the page's.
        var detector = B.record({ debug: false, minimumFieldsCountRequired: MINIMUM_FIELDS });
        var members = {
            library: NAME,
            model: model,
            describe: function (doc) {
                return describe(doc || document, this.minimumFieldsCountRequired);
            },
            // The frame's description as the program reads it.
            document: function (doc) {
                return B.serialize(this.describe(doc));
            },
            // The frame is described once the page shows its forms as it does
            // for a member who came to them: at once, or a little later.
            execute: function () {
                notifier.detectionStarted();
                var self = this;
                model.whenSettled(window, function () {
                    var json;
                    try {
                        json = self.document(document);
                    } catch (error) {
                        notifier.error(TAG, 'Detection failed', error);
                        notifier.detectionEnded(false, '');
                        return;
                    }
                    if (self.debug)
                        notifier.log(TAG, 'Frame described.', false);
                    notifier.detectionEnded(true, json);
                });
            },
            sendScriptVersion: function () {
                notifier.sendScriptVersion(NAME, VERSION);
            },
            // Whether the document still keeps the model and the notifier it was
            // made with: then its options are a new detector's again.
            resume: function () {
                if (B.kept('TolviPageModel', 'TolviPageModel') !== model
                    || B.kept('TolviNotifier', 'TolviNotifier') !== notifier || !model.resume())
                    return false;
                detector.debug = false;
                detector.minimumFieldsCountRequired = MINIMUM_FIELDS;
                B.keep('TolviDetector', detector);
                return true;
            },
            // Detection leaves nothing running behind it.
            stop: function () {}
        };
        for (var member in members) {
            if (B.hasOwn(members, member))
                B.defineProperty(detector, member, { value: members[member], enumerable: true });
        }
        B.preventExtensions(detector);

        B.keep('TolviDetector', detector);
    })();
})(window, document);
