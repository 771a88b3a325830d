/*
 * The help reader of the detector: which of the texts around a field are
 * help (an example, a format, an advice, a notice) and not its caption, by
 * what they say and what the page makes them, with their look one signal
 * among others, never alone; and which part of a caption's own text is help
 * written after it ("Courriel ex. : prenom.nom@domaine.fr" is captioned
 * "Courriel"). The caption reader (TolviCaptionReader.js) tells it where
 * the texts stand; this reader weighs what they are.
 *
 * Its signals, each a name:
 *  - what a text says: EXAMPLE ("ex. :", "par exemple"), SHOWN_VALUE (an
 *    e-mail address or a number of four digits or more shown), FORMAT
 *    ("JJ/MM/AAAA", "5 chiffres", "Format attendu"), ASIDE (a text wholly in
 *    parentheses), STATEMENT (a sentence told, ended by its full stop), NOTE
 *    (a text that explains the required mark: "* obligatoire"), REQUIRED
 *    (a text that says only whether the field must be filled: "Facultatif",
 *    "Obligatoire");
 *  - what the page makes it: DESCRIBES (the field's aria-describedby names
 *    it, while something else labels the field: a text that labels the
 *    field is its caption, whatever names it), SMALL_PRINT (<small>),
 *    UNDER_OWN_LABEL (the field's own label stands over it);
 *  - where it stands and how it looks, weighed together (LENGTH_AND_LOOK):
 *    under the text that heads the field's own group, having more words than
 *    it and being smaller or fainter than it, against the same of that
 *    text; where no group holds them, both at once. A text that stands
 *    outside the field's own group heads several fields (a notice, a
 *    section's title) and is no field's caption;
 *  - what makes a text a caption whatever it looks like: LEADS_TO_BOX (a
 *    question, a text that ends with ":"), and a heading over it.
 *
 * A caption may be long, pale, small or in capitals: themes draw captions
 * so, and helps in body text.
 */
(function (window, document) {
    'use strict';

    var LIBRARY = 'TolviHelpReader';
    var model = B.kept('TolviPageModel', 'TolviPageModel');
    var kept = B.kept(LIBRARY, LIBRARY);
    if (!model || (kept && kept.model === model))
        return;

    // What follows is made only where the document keeps none: a document
    // that keeps one evaluates the text again at every run, and the engine
    // then sets up nothing of it.
    (function () {
        var EXAMPLE = 'EXAMPLE';
        var SHOWN_VALUE = 'SHOWN_VALUE';
        var FORMAT = 'FORMAT';
        var ASIDE = 'ASIDE';
        var STATEMENT = 'STATEMENT';
        var NOTE = 'NOTE';
        var REQUIRED = 'REQUIRED';
        var DESCRIBES = 'DESCRIBES';
        var SMALL_PRINT = 'SMALL_PRINT';
        var UNDER_OWN_LABEL = 'UNDER_OWN_LABEL';
        var LENGTH_AND_LOOK = 'LENGTH_AND_LOOK';

        // What help shows, wherever it stands in a text: each pattern starts
        // at the start of the text or after a blank or an opening mark, so
        // that where it matches is where the help starts.
        var SHOWING = [
            [EXAMPLE, /(^|[\s(\[,;])((par\s+)?ex(\.|\s*:|emples?\b)|e\.\s?g\.|p\.\s?ex\b)/i],
            [FORMAT, /(^|[\s(:])((jj|dd)\s*[\/.-]?\s*mm|mm\s*[\/.-]\s*(aaaa|aa|yyyy|yy))\b/i],
            [FORMAT, /(^|[\s(])(format|\d+\s+(chiffres|caract[e\u00e8]res|lettres|signes))\b/i],
            [SHOWN_VALUE, /(^|[\s(:])[^\s@():]+@[^\s@()]+\.[a-z]{2,}/i],
            [SHOWN_VALUE, /(^|[\s(:])\d([\s.\/-]?\d){3,}/]
        ];
        // Whether any of them may match: most texts show none, and are read
        // once.
        var MAY_SHOW = /ex|e\.\s?g|jj|dd|mm|format|\d|@/i;
        var NOTHING_SHOWN = { signal: '', at: -1 };
        var OPENING = /\s*\(/;
        // Whether a text may be one of those as a whole: it opens a
        // parenthesis, holds a star or a field, says whether the field must
        // be filled, or ends as a sentence.
        var MAY_BE_WHOLE = /^\s*\(|\*|champ|facultati|optionnel|obligatoire|requis|[.!\u2026]\W*$/i;
        var WHOLLY_ASIDE = /^\(.*\)$/;
        // A sentence told ends with a full stop after a word (not after an
        // abbreviation such as "Tél." or "etc."), or with "!" or "…".
        var TOLD = /([A-Za-z\u00c0-\u024f]{4}\s*\.+|[!\u2026]+)\s*["\u00bb)]?\s*$/;
        // What the required mark means: "* obligatoire", "(*) Champs requis".
        var NOTE_TEXT = /^[\s(]*(\*+[\s)]*\S|(les\s+)?champs?\s).*(obligatoire|requis)/i;
        // A field's own requirement, alone: "Facultatif", "(optionnel)",
        // "Réponse obligatoire", "Non requis".
        var REQUIRED_TEXT
            = /^[\s(*]*((champ|r\u00e9ponse)\s+)?(non\s+)?(facultati(f|ve)|optionnel(le)?|obligatoire|requise?)[\s*).]*$/i;
        var LEADS = /[?:][\s*]*$/;
        var WORD = /[0-9A-Za-z\u00c0-\u024f]/;
        // A sentence has at least this many words.
        var SENTENCE_WORDS = 4;
        // A part in parentheses of this many words is an advice; a text of this
        // many words and twice another's is much longer.
        var ADVICE_WORDS = 4;
        var HELP_WORDS = 4;
        // A faint text has less than this share of the contrast of another
        // with the background.
        var FAINT = 0.7;
        // Blocks a heading is written in: a heading over a caption is no
        // caption over a help.
        var HEADING_TAGS = { H1: 1, H2: 1, H3: 1, H4: 1, H5: 1, H6: 1, LEGEND: 1, CAPTION: 1 };
        // Elements that run within a line of text (the caption reader's too).
        var INLINE_TAGS = {
            A: 1, ABBR: 1, B: 1, BDI: 1, BDO: 1, BIG: 1, CITE: 1, CODE: 1, DEL: 1, DFN: 1, EM: 1, FONT: 1, I: 1,
            INS: 1, KBD: 1, LABEL: 1, MARK: 1, NOBR: 1, Q: 1, S: 1, SAMP: 1, SMALL: 1, SPAN: 1, STRIKE: 1,
            STRONG: 1, SUB: 1, SUP: 1, TIME: 1, TT: 1, U: 1, VAR: 1
        };

        function has(pattern, text) {
            return B.test(pattern, text);
        }

        function hasWords(text) {
            return !!text && has(WORD, text);
        }

        function wordCount(text) {
            var words = B.split(B.trim('' + text), /\s+/);
            return words.length === 1 && !words[0] ? 0 : words.length;
        }

        // Where a pattern first matches a text, or -1.
        function firstAt(pattern, text) {
            var at = -1;
            B.replace(text, pattern, function () {
                at = arguments[arguments.length - 2];
                return '';
            });
            return at;
        }

        // Where the first thing help shows stands in a text, and its signal.
        function showing(text) {
            if (!has(MAY_SHOW, text))
                return NOTHING_SHOWN;
            var found = { signal: '', at: -1 };
            for (var i = 0; i < SHOWING.length; ++i) {
                var at = firstAt(SHOWING[i][1], text);
                if (at >= 0 && (found.at < 0 || at < found.at)) {
                    found.signal = SHOWING[i][0];
                    found.at = at;
                }
            }
            return found;
        }

        // The signal of what a text says when it is help, or '': what it
        // shows anywhere, else what it is as a whole.
        function says(text) {
            if (!text)
                return '';
            return showing(text).signal || saysWhole(text);
        }

        // What a text is as a whole when it is help, or '': a note on the
        // required mark, the field's requirement alone, an aside in
        // parentheses, a sentence told.
        function saysWhole(text) {
            if (!has(MAY_BE_WHOLE, text))
                return '';
            if (has(NOTE_TEXT, text))
                return NOTE;
            if (has(REQUIRED_TEXT, text))
                return REQUIRED;
            if (has(WHOLLY_ASIDE, text))
                return ASIDE;
            return wordCount(text) >= SENTENCE_WORDS && has(TOLD, text) ? STATEMENT : '';
        }

        // Where in a caption's own text the help written after it starts, or
        // -1: an example, a format or a value shown, a part in parentheses
        // that is help or an advice; only after the caption's words.
        function helpStart(text) {
            var start = showing(text).at;
            var opening = has(OPENING, text) ? firstAt(OPENING, text) : -1;
            if (opening >= 0 && (start < 0 || opening < start)) {
                var inside = B.trim(B.slice(text, opening));
                if (says(inside) || wordCount(inside) >= ADVICE_WORDS)
                    start = opening;
            }
            return start > 0 && hasWords(B.slice(text, 0, start)) ? start : -1;
        }

        // The caption part of a text: the text up to the help written after
        // the caption; the whole text where none is.
        function captionPart(text) {
            var start = helpStart(text);
            return start < 0 ? text : B.trim(B.slice(text, 0, start));
        }

        // A question, or a text that leads to its box: a caption.
        function leadsToBox(text) {
            return has(LEADS, text);
        }

        // The signal of what a text says when it is help from its first word,
        // or '': it shows an example, a format or a value before any caption,
        // it is wholly in parentheses, it explains the required mark, or it
        // is a sentence told. A caption with its help written after it is a
        // caption.
        function saysFromStart(text) {
            if (!text)
                return '';
            var shown = showing(text);
            return shown.signal && !hasWords(B.slice(text, 0, shown.at)) ? shown.signal : saysWhole(text);
        }

        // Whether a text is help wherever it stands: it says so from its first
        // word. A sentence told is help only where it stands with a field
        // (beside a box it is the box's own text).
        function isHelpText(text) {
            var said = saysFromStart(text);
            return !!said && said !== STATEMENT && !leadsToBox(text);
        }

        // Whether a text shows an example or a value from its first word ("ex. :
        // Marie", "prenom.nom@domaine.fr"): a box's hint that does is help. A
        // format it shows ("jj/mm/aaaa") names what the box takes.
        function showsExample(text) {
            var said = saysFromStart(text);
            return said === EXAMPLE || said === SHOWN_VALUE;
        }

        // Whether the node is written in small print (<small>) within its line.
        function isSmallPrint(node) {
            for (var element = node.parentElement; element && B.hasOwn(INLINE_TAGS, element.tagName);
                 element = element.parentElement) {
                if (element.tagName === 'SMALL')
                    return true;
            }
            return false;
        }

        function holds(ancestor, node) {
            for (; node; node = node.parentNode) {
                if (node === ancestor)
                    return true;
            }
            return false;
        }

        // Whether the field names what holds the node as its description.
        function describes(field, node) {
            var ids = model.attribute(field, 'aria-describedby');
            var names = ids ? B.split(ids, /\s+/) : [];
            for (var i = 0; i < names.length; ++i) {
                var description = names[i] ? field.ownerDocument.getElementById(names[i]) : null;
                if (description && holds(description, node))
                    return true;
            }
            return false;
        }

        function isHeading(block) {
            return B.hasOwn(HEADING_TAGS, block.tagName) || block.getAttribute('role') === 'heading';
        }

        // An element's computed style, or a drawing's (pseudo), in whichever
        // frame's document the element is.
        function styleOf(element, pseudo) {
            var view = element.ownerDocument.defaultView;
            return view === window ? B.getComputedStyle(element, pseudo) : view.getComputedStyle(element, pseudo);
        }

        // The size of a text and its contrast with the colour behind it (a
        // page's white, where nothing is painted behind).
        function lookOf(node) {
            var element = node.nodeType === 1 ? node : node.parentElement;
            var style = styleOf(element);
            var background = null;
            for (var behind = element; behind && !background; behind = behind.parentElement)
                background = colourOf(styleOf(behind).backgroundColor);
            var colour = colourOf(style.color) || [0, 0, 0];
            return { size: B.parseFloat(style.fontSize) || 0, contrast: contrast(colour, background || [1, 1, 1]) };
        }

        // A computed colour ("rgb(34, 34, 34)") as its three channels from 0 to
        // 1, or null when it lets everything through.
        function colourOf(text) {
            var parts = B.split(B.replace('' + (text || ''), /[^\d.,]/g, ''), ',');
            if (parts.length < 3 || (parts.length > 3 && !B.parseFloat(parts[3])))
                return null;
            return [B.parseFloat(parts[0]) / 255, B.parseFloat(parts[1]) / 255, B.parseFloat(parts[2]) / 255];
        }

        // The contrast of two colours, as their relative luminances (of a gamma
        // near enough to tell a grey from a black) give it.
        function contrast(a, b) {
            var first = luminance(a) + 0.05;
            var second = luminance(b) + 0.05;
            return first > second ? first / second : second / first;
        }

        function luminance(colour) {
            return 0.2126 * colour[0] * colour[0] + 0.7152 * colour[1] * colour[1] + 0.0722 * colour[2] * colour[2];
        }

        // How much longer one text is than another: 2 for much longer (at
        // least HELP_WORDS words and twice the other's), 1 for longer, else 0.
        function longer(one, other) {
            var words = wordCount(one);
            var others = wordCount(other);
            if (words >= HELP_WORDS && words >= 2 * others)
                return 2;
            return words > others ? 1 : 0;
        }

        // Weighs the texts of one part of a document (a form): its own text's
        // look is read once.
        function Judge(root) {
            this.root = root;
            this.look = null;
        }
        Judge.prototype = B.createDictionary();

        Judge.prototype.textLook = function () {
            if (!this.look)
                this.look = lookOf(this.root);
            return this.look;
        };

        // Whether one text is set apart from another by its look: smaller than
        // the part's text where the other is not, or fainter than the other
        // where the other is not fainter than the part's text.
        Judge.prototype.isSetApart = function (one, other) {
            var form = this.textLook();
            return (one.size < form.size - 0.5 && other.size >= form.size - 0.5)
                   || (one.contrast < FAINT * other.contrast && other.contrast >= FAINT * form.contrast);
        };

        // How far length and look make the first of two texts the help of the
        // second rather than the other way, each apart: its length, +1 where
        // it has more words, +2 where it is much longer (a sentence under a
        // name); its look, +1 where it is set apart from the other; and as
        // much less for the same of the other.
        Judge.prototype.lean = function (help, caption) {
            var helpLook = lookOf(help.node);
            var captionLook = lookOf(caption.node);
            return {
                length: longer(help.text, caption.text) - longer(caption.text, help.text),
                look: (this.isSetApart(helpLook, captionLook) ? 1 : 0) - (this.isSetApart(captionLook, helpLook) ? 1 : 0)
            };
        };

        // The signal that makes a text near a field help whatever stands
        // around it, or '': what it says, small print, or a description where
        // something else labels the field. A sentence told, small print and a
        // description count only where the text stands under a caption or in
        // the field's own group (grouped): beside a box a sentence is the
        // box's own text.
        function stated(facts, grouped) {
            var help = facts.help;
            var said = saysFromStart(help.text);
            if (said && (grouped || said !== STATEMENT))
                return said;
            if (!grouped)
                return '';
            if (isSmallPrint(help.node))
                return SMALL_PRINT;
            return facts.labelled && describes(facts.field, help.node) ? DESCRIBES : '';
        }

        // Whether a text reads as a caption whatever it shows: it leads to
        // its box (a question, a text ending with ":"), help written after it
        // aside.
        function readsAsCaption(text) {
            var part = captionPart(text);
            return leadsToBox(part) && !says(part);
        }

        // The signal that makes the text nearest above a field, under another
        // text, help between that caption and the box, or ''. Facts: the
        // field; the help and the caption, each { node, text, block };
        // whether the caption is the field's own label; whether each stands
        // in the field's own group (an element that holds no other field);
        // whether the page states a caption of the field (a label,
        // aria-label, aria-labelledby).
        Judge.prototype.under = function (facts) {
            var help = facts.help;
            var caption = facts.caption;
            if (facts.captionLabelsField)
                return UNDER_OWN_LABEL;
            if (readsAsCaption(help.text))
                return '';
            var heading = isHeading(caption.block);
            var labelled = facts.labelled || (facts.captionInGroup && !heading);
            var signal = stated({ field: facts.field, help: help, labelled: labelled }, true);
            if (signal)
                return signal;
            // A heading or a notice over a caption: the caption is under it.
            if (heading || saysFromStart(captionPart(caption.text)))
                return '';
            // In the field's own group, under the text that heads it, length and
            // look are weighed together; a text outside the group heads several
            // fields and leaves the caption the caption. Where no group holds
            // them, the help must be both longer and set apart.
            var lean = this.lean(help, caption);
            if (facts.helpInGroup)
                return facts.captionInGroup && lean.length + lean.look >= 0 ? LENGTH_AND_LOOK : '';
            return lean.length > 0 && lean.look > 0 ? LENGTH_AND_LOOK : '';
        };

        // The signal that makes a text alone over a box help and not its
        // caption, or '': what it says, or, in the field's own group, what the
        // page makes it. A long caption alone over its box is a caption, and
        // so is the text the field's aria-describedby names where nothing
        // else labels the field.
        Judge.prototype.alone = function (facts) {
            return readsAsCaption(facts.help.text) ? '' : stated(facts, facts.helpInGroup);
        };

        // Whether a part of a label (an element) after the label's caption is
        // help: laid out on a line of its own, and help by what it says or by
        // its length and look against the caption's. Help written on the
        // caption's line is left to the caption's own text (captionPart).
        Judge.prototype.isLabelPart = function (part, caption) {
            var display = '' + styleOf(part.node).display;
            if (has(/^(inline|contents|none)/, display))
                return false;
            if (says(part.text))
                return true;
            var lean = this.lean(part, caption);
            return lean.length + lean.look >= 1;
        };

        B.keep(LIBRARY, B.freeze(B.record({
            library: LIBRARY,
            model: model,
            captionPart: captionPart,
            isHelpText: isHelpText,
            showsExample: showsExample,
            isSmallPrint: isSmallPrint,
            styleOf: styleOf,
            INLINE_TAGS: B.freeze(INLINE_TAGS),
            Judge: Judge
        })));
    })();
})(window, document);
