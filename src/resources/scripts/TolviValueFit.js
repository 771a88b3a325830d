/*
 * Whether a value fits the field it is about to be typed into, by what the
 * field itself says it takes, for the autofill: the engine's own validity
 * of the value there (its type, its pattern, its lengths and bounds), the
 * kind of value its autocomplete token and its input mode name, and the
 * format or the example it shows in its placeholder, its help or its
 * caption (a date box showing JJ/MM/AAAA takes the whole date, written so).
 * A value that does not fit is not typed, and the autofill names the field
 * to the member: a misread caption costs an empty field, never a wrong
 * value.
 *
 * The engine is asked about a copy of the field that no document holds:
 * the page sees nothing of the value, none of its handlers runs, and the
 * field keeps its value, its caret and its state.
 */
(function (window, document) {
    'use strict';

    var LIBRARY = 'TolviValueFit';
    var model = B.kept('TolviPageModel', 'TolviPageModel');
    var kept = B.kept(LIBRARY, LIBRARY);
    if (!model || kept)
        return;

    // What follows is made only where the document keeps none: a document
    // that keeps one evaluates the text again at every run, and the engine
    // then sets up nothing of it.
    (function () {
        // Kinds of values, by what they are written with.
        var LETTER = /[A-Za-z\u00c0-\u024f]/;
        var HOUSE_NUMBER = /^\s*\d+\s*(?:bis|ter|quater|[a-z])?\s*$/i;
        var KINDS = B.record({
            email: function (value) {
                return B.test(/^[^\s@]+@[^\s@]+\.[^\s@]+$/, value);
            },
            // A number, or the country code before one ("+33").
            phone: function (value) {
                return (B.test(/^\+?[\d\s().\/-]+$/, value) && digits(value) >= 6) || B.test(/^\+\d{1,4}$/, value);
            },
            prefix: function (value) {
                return B.test(/^\+?\d{1,4}$/, value);
            },
            digits: function (value) {
                return B.test(/^\+?\d[\d\s.-]*$/, value);
            },
            decimal: function (value) {
                return B.test(/^[+-]?\d+(?:[.,]\d+)?$/, value);
            },
            // A name: letters, no digit, no address.
            name: function (value) {
                return B.test(LETTER, value) && !B.test(/[\d@]/, value);
            },
            // A street, a town, a region, a country: words, not a lone number.
            place: function (value) {
                return B.test(LETTER, value) && !B.test(/@/, value);
            },
            postal: function (value) {
                return B.test(/^[A-Za-z0-9][A-Za-z0-9 -]{1,9}$/, value) && digits(value) > 0;
            },
            date: function (value) {
                return !!dateOf(value);
            },
            day: function (value) {
                return B.test(/^\d{1,2}$/, value);
            },
            month: function (value) {
                return B.test(/^\d{1,2}$/, value) || KINDS.name(value);
            },
            year: function (value) {
                return B.test(/^\d{4}$/, value);
            },
            // A house number, with its suffix ("12 bis", "4 B").
            number: function (value) {
                return B.test(HOUSE_NUMBER, value);
            },
            url: function (value) {
                return B.test(/^(?:https?:\/\/|www\.)\S+$/i, value);
            }
        });
        // The kind each autocomplete field name asks for; a name not here
        // says nothing (on, off, a login, a card, a free text).
        var AUTOCOMPLETE = B.record({
            'name': 'name', 'honorific-prefix': 'name', 'given-name': 'name', 'additional-name': 'name',
            'family-name': 'name', 'honorific-suffix': 'name', 'sex': 'name',
            'email': 'email',
            'tel': 'phone', 'tel-national': 'phone', 'tel-country-code': 'prefix', 'tel-area-code': 'digits',
            'tel-local': 'digits', 'tel-local-prefix': 'digits', 'tel-local-suffix': 'digits',
            'tel-extension': 'digits',
            'street-address': 'place', 'address-line1': 'place', 'address-line2': 'place', 'address-line3': 'place',
            'address-level1': 'place', 'address-level2': 'place', 'address-level3': 'place',
            'address-level4': 'place', 'country': 'place', 'country-name': 'place',
            'postal-code': 'postal',
            'bday': 'date', 'bday-day': 'day', 'bday-month': 'month', 'bday-year': 'year',
            'url': 'url'
        });
        var INPUT_MODES = B.record({ numeric: 'digits', decimal: 'decimal', tel: 'phone', email: 'email', url: 'url' });
        // Fields whose value is the text typed, as it is typed: they alone
        // are held to the format they show.
        var TEXT_TYPES = model.dictionary(['text', 'search', 'tel', 'email', 'url', '']);
        // The parts of a date format as pages write it (JJ/MM/AAAA,
        // DD-MM-YYYY, AAAA-MM-JJ, MM/AA, or one part alone).
        var DATE_PART = '(JJ|DD|MM|AAAA|YYYY|AA|YY)';
        var DATE_FORMAT = new RegExp('(?:^|[^A-Z])(' + DATE_PART + '([/.\\- ])' + DATE_PART + '(?:\\3' + DATE_PART
                                     + ')?)(?![A-Z])', 'i');
        var LONE_DATE_PART = new RegExp('^\\s*' + DATE_PART + '\\s*$', 'i');
        // A date written as an example: a number that goes on is no date.
        var DATE_EXAMPLE = /(?:^|[^\d\/.\-])(\d{1,4})([\/.\-])(\d{1,2})\2(\d{2,4})(?![\/.\-]?\d)/;
        var EXAMPLE = /(?:^|[^a-z])(?:ex\s*[.:]|exemples?\s*:|par exemple|e\.\s?g\.)\s*:?\s*([^()]+)/i;
        var DIGIT_COUNT = /(?:^|\D)(\d{1,2})\s*chiffres/i;
        // A count of digits may be a bound: "4 chiffres au plus", "au moins 6 chiffres".
        var AT_MOST = /au\s+plus|maximum|\bmax\b|jusqu/i;
        var AT_LEAST = /au\s+moins|minimum|\bmin\b/i;
        var EMAIL_IN_TEXT = /[^\s@:()]+@[^\s@()]+\.[a-z]{2,}/i;
        var NUMBER_TEXT = /^\s*\+?[\d\s.\-()]*\d[\d\s.\-()]*$/;

        function digits(value) {
            return B.replace(value, /\D/g, '').length;
        }

        function fits(value) {
            return { value: value, refusal: '' };
        }

        function refused(reason) {
            return { value: '', refusal: reason };
        }

        // Every match of a pattern that captures in a text, in order.
        function matches(text, pattern) {
            var found = B.list();
            B.replace(text, pattern, function () {
                B.add(found, arguments);
                return '';
            });
            return found;
        }

        // { day, month, year } of a whole date written day first (as the
        // member's birth date comes) or year first, else null.
        function dateOf(value) {
            var parts = B.split(B.trim(value), /[\/.\-]/);
            if (parts.length !== 3 || !B.test(/^\d+$/, parts[0] + parts[1] + parts[2]))
                return null;
            var yearFirst = parts[0].length === 4;
            var date = { day: +parts[yearFirst ? 2 : 0], month: +parts[1], year: +parts[yearFirst ? 0 : 2] };
            return date.day >= 1 && date.day <= 31 && date.month >= 1 && date.month <= 12 && date.year >= 1000
                ? date : null;
        }

        // The date part that a format's letters stand for, and its digits.
        function partOf(letters) {
            var first = B.toLowerCase(B.charAt(letters, 0));
            return { part: first === 'j' || first === 'd' ? 'day' : first === 'm' ? 'month' : 'year',
                     width: letters.length };
        }

        // A date format a text shows (its letters, or a date as an
        // example): how the page shows it, its separator and its parts.
        function dateFormat(text) {
            var lone = matches(text, LONE_DATE_PART);
            if (lone.length)
                return { shown: B.trim(text), separator: '', parts: B.list(partOf(lone[0][1])) };
            var written = matches(text, DATE_FORMAT);
            if (written.length) {
                var format = written[0];
                var parts = B.list(partOf(format[2]), partOf(format[4]));
                if (format[5])
                    B.add(parts, partOf(format[5]));
                return { shown: format[1], separator: format[3], parts: parts };
            }
            var example = matches(text, DATE_EXAMPLE);
            if (!example.length)
                return null;
            var date = example[0];
            var yearFirst = date[1].length === 4;
            return {
                shown: date[1] + date[2] + date[3] + date[2] + date[4], separator: date[2],
                parts: yearFirst ? B.list({ part: 'year', width: 4 }, { part: 'month', width: date[3].length },
                                          { part: 'day', width: date[4].length })
                                 : B.list({ part: 'day', width: date[1].length }, { part: 'month', width: date[3].length },
                                          { part: 'year', width: date[4].length })
            };
        }

        function padded(number, width) {
            var text = '' + number;
            if (width === 2 && text.length === 1)
                return '0' + text;
            return width === 2 && text.length === 4 ? B.slice(text, 2) : text;
        }

        // The value written in the format: a whole date fills any format, a
        // lone day, month or year only a box for that part.
        function inDateFormat(value, format) {
            var date = dateOf(value);
            if (date) {
                var text = '';
                for (var i = 0; i < format.parts.length; ++i)
                    text += (i ? format.separator : '') + padded(date[format.parts[i].part], format.parts[i].width);
                return fits(text);
            }
            var lone = format.parts.length === 1 ? format.parts[0] : null;
            var shape = lone && lone.part === 'year' ? /^\d{4}$/ : /^\d{1,2}$/;
            return lone && B.test(shape, value) ? fits(padded(value, lone.width))
                                                 : refused('the field shows the format "' + format.shown + '"');
        }

        // The kind of value an example stands for: an address, a number, a
        // house number, or words (a name, a street with its number: no
        // address, no lone number).
        function exampleKind(example) {
            if (B.test(EMAIL_IN_TEXT, example))
                return 'email';
            if (B.test(NUMBER_TEXT, example))
                return 'digits';
            if (B.test(HOUSE_NUMBER, example))
                return 'number';
            return B.test(LETTER, example) ? 'place' : '';
        }

        // What a field shows of the value it takes, from the most to the
        // least its own: its placeholder (which may be the example itself),
        // its help, its caption. Help and captions the page ties to nothing
        // are those the detection read as the field's own.
        function shownTexts(element) {
            var texts = B.list();
            var placeholder = model.attribute(element, 'placeholder');
            if (placeholder)
                B.add(texts, { text: placeholder, own: true });
            var described = B.split(B.trim(model.attribute(element, 'aria-describedby')), /\s+/);
            for (var i = 0; i < described.length; ++i) {
                var help = described[i] ? element.ownerDocument.getElementById(described[i]) : null;
                if (help)
                    B.add(texts, { text: '' + help.textContent, own: false });
            }
            var captions = B.kept('TolviCaptionReader', 'TolviCaptionReader');
            var read = captions ? captions.helpOf(element) : B.list();
            for (var k = 0; k < read.length; ++k)
                B.add(texts, { text: read[k], own: false });
            var labels = element.labels || B.list();
            for (var j = 0; j < labels.length; ++j)
                B.add(texts, { text: '' + labels[j].textContent, own: false });
            return texts;
        }

        // The check of a count of digits a text shows, as many as it says, or
        // at most or at least that many.
        function digitCheck(wanted, text) {
            var atMost = B.test(AT_MOST, text);
            var atLeast = !atMost && B.test(AT_LEAST, text);
            var asked = (atMost ? 'at most ' : atLeast ? 'at least ' : '') + wanted;
            return function (value) {
                var count = digits(value);
                var right = atMost ? count <= wanted : atLeast ? count >= wanted : count === wanted;
                return B.test(NUMBER_TEXT, value) && right ? fits(value)
                                                           : refused('the field asks for ' + asked + ' digits');
            };
        }

        // The check of what one text shows, or null where it shows nothing
        // of the value: a date format, a count of digits, an example.
        function checkOf(text, own, maxLength) {
            var format = dateFormat(text);
            // A whole date's format over a box too short for it is its
            // group's (three boxes under one caption).
            if (format && (maxLength < 0 || format.shown.length <= maxLength))
                return function (value) { return inDateFormat(value, format); };
            var count = matches(text, DIGIT_COUNT);
            if (count.length)
                return digitCheck(+count[0][1], text);
            var example = matches(text, EXAMPLE);
            var shown = example.length ? B.trim(example[0][1])
                                       : own && (B.test(EMAIL_IN_TEXT, text) || B.test(NUMBER_TEXT, text)) ? B.trim(text)
                                                                                                         : '';
            var kind = shown ? exampleKind(shown) : '';
            if (!kind)
                return null;
            return function (value) {
                return KINDS[kind](value) ? fits(value) : refused('the field shows the example "' + shown + '"');
            };
        }

        // Held to the first text that shows something of the value.
        function checkShown(element, value, maxLength) {
            if (TEXT_TYPES[B.toLowerCase(model.attribute(element, 'type'))] !== true)
                return fits(value);
            var texts = shownTexts(element);
            for (var i = 0; i < texts.length; ++i) {
                var check = checkOf(texts[i].text, texts[i].own, maxLength);
                if (check)
                    return check(value);
            }
            return fits(value);
        }

        // The field name of an autocomplete attribute: its last token, past
        // a section, an address's kind and a phone's.
        function autocompleteKind(element) {
            var tokens = B.split(B.trim(B.toLowerCase(model.attribute(element, 'autocomplete'))), /\s+/);
            var name = tokens[tokens.length - 1];
            return B.hasOwn(AUTOCOMPLETE, name) ? { name: name, kind: AUTOCOMPLETE[name] } : null;
        }

        // What the field's autocomplete token, its input mode and, for a
        // phone box (which the engine does not check), its type ask for.
        function checkAsked(element, value) {
            if (B.toLowerCase(model.attribute(element, 'type')) === 'tel' && !KINDS.phone(value))
                return 'the field takes no such value (type "tel")';
            var asked = autocompleteKind(element);
            if (asked && !KINDS[asked.kind](value))
                return 'the field asks for "' + asked.name + '"';
            var mode = B.toLowerCase(model.attribute(element, 'inputmode'));
            if (B.hasOwn(INPUT_MODES, mode) && !KINDS[INPUT_MODES[mode]](value))
                return 'the field takes input mode "' + mode + '"';
            return '';
        }

        function limit(element, name) {
            var text = model.attribute(element, name);
            return B.test(/^\s*\d+\s*$/, text) ? +text : -1;
        }

        // The engine's verdict on the value in a copy of the field.
        function checkEngine(element, value) {
            var verdict = B.inputVerdict(element, value);
            if (!verdict)
                return '';
            var type = B.toLowerCase(model.attribute(element, 'type')) || 'text';
            if ((value !== '' && verdict.value === '') || verdict.typeMismatch || verdict.badInput)
                return 'the field takes no such value (type "' + type + '")';
            if (verdict.patternMismatch)
                return 'the value does not match the pattern the field takes';
            if (verdict.rangeUnderflow || verdict.rangeOverflow || verdict.stepMismatch)
                return 'the value is out of the bounds the field takes';
            return '';
        }

        // The text to type into the field (the value, or the value in the
        // format the field shows), or why none is.
        function valueFor(element, value) {
            // Nothing to type (the member's profile holds nothing for it).
            if (value === '')
                return fits(value);
            var maxLength = limit(element, 'maxlength');
            var shown = checkShown(element, value, maxLength);
            if (shown.refusal)
                return shown;
            var text = shown.value;
            if (maxLength >= 0 && text.length > maxLength)
                return refused('the value is longer than the ' + maxLength + ' character(s) the field takes');
            var minLength = limit(element, 'minlength');
            if (minLength >= 0 && text.length < minLength)
                return refused('the value is shorter than the ' + minLength + ' character(s) the field takes');
            var refusal = checkAsked(element, text) || checkEngine(element, text);
            return refusal ? refused(refusal) : fits(text);
        }

        B.keep(LIBRARY, B.freeze(B.record({
            library: LIBRARY,
            valueFor: valueFor
        })));
    })();
})(window, document);
