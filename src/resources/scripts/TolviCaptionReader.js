/*
 * The caption reader of the detector: the texts a member reads around each
 * field, whole and only where they show (text runs, what the theme draws,
 * named icons and pictures, labels), each with its laid-out box, and which
 * of them is a field's caption. What the page states comes first: its own
 * label wherever it stands, the term of the definition it stands in, the
 * head of its column; where the page states nothing, where they are laid
 * out: the text nearest before it, left of it on its line, else above it in
 * its column, never across another field. Which texts are help, kept out of
 * every caption, the help reader (TolviHelpReader.js) weighs.
 *
 * The texts go out as words, as the analyser's dictionaries are written:
 * lower case, accents folded, blanks collapsed. Names and ids go out as
 * they stand and split into their words ("ctl00$Main$txtPrenom" also as
 * "ctl 00 main txt prenom").
 */
(function (window, document) {
    'use strict';

    var LIBRARY = 'TolviCaptionReader';
    var model = B.kept('TolviPageModel', 'TolviPageModel');
    var help = B.kept('TolviHelpReader', 'TolviHelpReader');
    var kept = B.kept(LIBRARY, LIBRARY);
    if (!model || !help || (kept && kept.model === model && kept.help === help))
        return;

    // What follows is made only where the document keeps none: a document
    // that keeps one evaluates the text again at every run, and the engine
    // then sets up nothing of it.
    (function () {
        var MAX_TEXT = 200;
        var MAX_TEXTS = 10;
        // Pixels by which one box must stand beyond another to be laid out
        // before or after it, and nearer than another to be nearer.
        var LAYOUT_SLACK = 3;
        // How far, in pixels, a field may be indented under its caption.
        var INDENT = 40;
        // How far, in pixels, above or under a field a text may stand to be read
        // as its own.
        var READING_MARGIN = 100;
        // How many elements a block holds for its box to be measured before
        // what it holds is read.
        var MANY_PARTS = 8;
        // The least height of a line of text, in pixels.
        var MIN_LINE = 12;
        // What parts one caption over several boxes: "Code postal / Ville",
        // "Nom et prénom", "Nom, prénom".
        var PARTS = /\s*[\/,]\s*|\s+(?:et|&|-)\s+/;
        var NON_ASCII = /[^\u0000-\u007f]/;
        var WORD = /[0-9A-Za-z\u00c0-\u024f]/;
        var LETTER = /[A-Za-z\u00c0-\u024f]/;
        var SHOW_ELEMENT = 1;
        var SHOW_TEXT = 4;
        var LIGATURES = { '\u0153': 'oe', '\u00e6': 'ae', '\u2019': "'", '\u2018': "'", '\u00b4': "'" };
        // Text under these is not something a member reads as a question.
        var SILENT_TAGS = {
            SCRIPT: 1, STYLE: 1, NOSCRIPT: 1, TEMPLATE: 1, SELECT: 1, OPTION: 1, OPTGROUP: 1,
            TEXTAREA: 1, BUTTON: 1, DATALIST: 1
        };
        // Elements that run within a line of text: a caption written with them
        // reads as one.
        var INLINE_TAGS = help.INLINE_TAGS;
        var FIELD_SELECTOR = 'input, select, textarea, button';
        var FIELD_TAGS = { INPUT: 1, SELECT: 1, TEXTAREA: 1, BUTTON: 1 };
        // Elements that hold nothing, not even a text the theme draws.
        var VOID_TAGS = {
            AREA: 1, BASE: 1, BR: 1, COL: 1, EMBED: 1, HR: 1, IMG: 1, INPUT: 1, LINK: 1, META: 1, PARAM: 1, SOURCE: 1,
            TRACK: 1, WBR: 1
        };
        // Elements that may be pictures with a name (pictureName() decides), so
        // that a document without any is not searched for them.
        var PICTURES = 'img[alt], svg, [aria-label], [aria-labelledby], [title]';

        // Set by each description: texts are read by the thousand.
        var direct = false;
        // Whether the document has pictures that may be named: only then are
        // elements looked at for a name.
        var pictures = false;
        // The document's last description, whose fields the value fit asks
        // about (helpOf).
        var read = null;

        function cleanText(text) {
            if (!text)
                return '';
            if (direct)
                return ('' + text).replace(/\s+/g, ' ').trim().slice(0, MAX_TEXT);
            return B.slice(B.trim(B.replace('' + text, /\s+/g, ' ')), 0, MAX_TEXT);
        }

        function hasText(text) {
            return !!text && (direct ? /\S/.test(text) : B.test(/\S/, text));
        }

        function ligature(character) {
            return LIGATURES[character];
        }

        // As the dictionaries are written.
        function words(text) {
            var clean = cleanText(text);
            var folded = direct ? clean.toLowerCase() : B.toLowerCase(clean);
            if (!folded || !(direct ? NON_ASCII.test(folded) : B.test(NON_ASCII, folded)))
                return folded;
            if (B.normalize)
                folded = B.replace(B.normalize(folded, 'NFD'), /[\u0300-\u036f]/g, '');
            return B.replace(folded, /[\u0153\u00e6\u2019\u2018\u00b4]/g, ligature);
        }

        // The words of a name or an id: split at case changes (a lower-case
        // letter before an upper-case one, the last of several upper-case
        // letters before a lower-case one: "IDNumber"), beside digits and at the
        // separators that names use ("ctl00$Main$txtPrenom": "ctl 00 main txt
        // prenom"). A name without such a place goes through unchanged.
        var WORD_BREAKS = /[a-z\u00df-\u00ff](?=[A-Z\u00c0-\u00de])|[A-Z\u00c0-\u00de](?=[A-Z\u00c0-\u00de][a-z\u00df-\u00ff])|[^\W\d_](?=\d)|\d(?=[^\W\d_])/g;
        var NAME_SEPARATORS = /[\-_.$\[\]\s]+/g;

        function nameWords(name) {
            var text = '' + (name || '');
            text = direct ? text.replace(WORD_BREAKS, '$& ').replace(NAME_SEPARATORS, ' ')
                          : B.replace(B.replace(text, WORD_BREAKS, '$& '), NAME_SEPARATORS, ' ');
            return words(text);
        }

        function TextList() {
            this.items = B.list();
            // Whether a label or an ARIA caption is among the texts.
            this.captioned = false;
        }
        TextList.prototype = B.createDictionary();
        TextList.prototype.add = function (text) {
            var clean = words(text);
            if (clean && this.items.length < MAX_TEXTS && B.indexIn(this.items, clean) < 0)
                B.add(this.items, clean);
        };
        // A name as written, followed by its words when they differ: one text,
        // so that the words of a name count once.
        TextList.prototype.addName = function (name, split) {
            var written = words(name);
            this.add(written === split ? written : written + ' ' + split);
        };
        TextList.prototype.has = function (text) {
            return B.indexIn(this.items, words(text)) >= 0;
        };

        function isSilent(element) {
            return B.hasOwn(SILENT_TAGS, element.tagName);
        }

        // Letters or digits: a caption, where a lone mark ("*", "/") is none.
        function hasWords(text) {
            return !!text && (direct ? WORD.test(text) : B.test(WORD, text));
        }

        // Figures alone (a prefix "+33", a number "1.") name nothing.
        function hasLetters(text) {
            return !!text && (direct ? LETTER.test(text) : B.test(LETTER, text));
        }

        // A caption drawn as a picture reads as what the picture says: an
        // image's alternative text, an image of text a member reads.
        function imageText(node) {
            return node.tagName === 'IMG' ? '' + (node.getAttribute('alt') || '') : '';
        }

        // An icon reads as the name it has for the reader: what its
        // aria-labelledby points at, its aria-label, an <svg>'s own <title>,
        // else its title; unless it is hidden from the reader itself. An icon
        // shows no text of its own: an <svg>, an element drawn as an image
        // (role "img", a glyph), or an element without text (an <i>, a <span>
        // holding a drawing hidden from the reader). An element that shows text
        // is no icon (a star in an <abbr> whose title says "obligatoire" reads
        // as a star), nor is an element around a field: its title is a hint of
        // the field's. A name is read only where no text a member reads stands
        // beside it (below).
        function iconName(node) {
            var tag = node.tagName;
            var svg = tag === 'svg';
            var labelledBy = node.getAttribute('aria-labelledby');
            var name = node.getAttribute('aria-label') || node.getAttribute('title');
            if ((!name && !labelledBy && !svg) || B.hasOwn(FIELD_TAGS, tag) || node.getAttribute('aria-hidden') === 'true')
                return '';
            if (!svg && node.getAttribute('role') !== 'img'
                && (hasText(node.textContent) || node.querySelector(FIELD_SELECTOR)))
                return '';
            return textOfIds(node.ownerDocument, labelledBy) || node.getAttribute('aria-label') || (svg && ownTitle(node))
                   || '' + (node.getAttribute('title') || '');
        }

        // The text of the elements a list of ids names ("aria-labelledby").
        function textOfIds(doc, ids) {
            var text = '';
            var names = ids ? B.split('' + ids, /\s+/) : [];
            for (var i = 0; i < names.length; ++i) {
                var element = names[i] ? doc.getElementById(names[i]) : null;
                if (element)
                    text += ' ' + element.textContent;
            }
            return hasWords(text) ? text : '';
        }

        // The text of an <svg>'s own <title>, or ''.
        function ownTitle(svg) {
            for (var node = svg.firstChild; node; node = node.nextSibling) {
                if (node.nodeType === 1 && node.tagName === 'title')
                    return '' + node.textContent;
            }
            return '';
        }

        function hasPictures(doc) {
            return !!doc.querySelector(PICTURES);
        }

        // The text a theme draws before or after an element's own
        // ("label::before { content: attr(data-label) }"), as the engine gives
        // it: a string written alone, or quoted with its quotes escaped; a
        // counter or an address is no text. Placed: only a drawing placed out
        // of the flow.
        function generatedText(element, pseudo, placed) {
            var style = help.styleOf(element, pseudo);
            if (!style || style.display === 'none' || style.visibility !== 'visible')
                return '';
            if (placed && style.position !== 'absolute' && style.position !== 'fixed')
                return '';
            var content = '' + (style.content || '');
            if (B.test(/^['"]/, content))
                return B.replace(B.slice(content, 1, -1), /\\(.)/g, '$1');
            return B.test(/^(none|normal|[a-z-]+\(.*\))$/, content) ? '' : content;
        }

        // What a member reads in an element, without what its own controls
        // hold (option lists, buttons) nor what its pictures draw, nor its small
        // print (a side note, help inside a label), nor the help written after
        // its caption (in a label, a part on a line of its own that the help
        // reader finds to be help); in an element without words of its own,
        // its small print, else the text its theme draws, else the names of
        // its icons.
        function readableText(root) {
            var walker = root.ownerDocument.createTreeWalker(root, SHOW_ELEMENT | SHOW_TEXT, null, false);
            var text = '';
            var aside = '';
            var names = '';
            var parts = null;
            var node = walker.nextNode();
            while (node) {
                var shown = '';
                var name = '';
                if (node.nodeType === 1 && (isSilent(node)
                                            || (pictures && ((shown = imageText(node)) || (name = iconName(node))))
                                            || (root.tagName === 'LABEL' && hasWords(text)
                                                && (parts = parts || new LabelParts(root)).isHelp(node, text)))) {
                    text += ' ' + shown;
                    names += ' ' + name;
                    node = pastSubtree(walker) ? walker.currentNode : null;
                    continue;
                }
                if (node.nodeType === 3 && help.isSmallPrint(node))
                    aside += ' ' + node.nodeValue;
                else if (node.nodeType === 3)
                    text += ' ' + node.nodeValue;
                node = walker.nextNode();
            }
            if (!hasWords(text))
                text = aside + ' ' + text;
            if (!hasWords(text))
                text = generatedText(root, '::before') + ' ' + text + ' ' + generatedText(root, '::after');
            return hasWords(text) ? cleanText(help.captionPart(cleanText(text))) : cleanText(names + ' ' + text);
        }

        // The parts of a label after its caption: an element that shows words
        // once the caption's are read is asked about (the help reader judges it
        // by what it says and by its length and look against the caption's).
        function LabelParts(label) {
            this.label = label;
            this.judge = null;
        }
        LabelParts.prototype = B.createDictionary();

        LabelParts.prototype.isHelp = function (element, caption) {
            if (B.hasOwn(FIELD_TAGS, element.tagName) || !hasWords(element.textContent))
                return false;
            this.judge = this.judge || new help.Judge(this.label);
            return this.judge.isLabelPart({ node: element, text: cleanText(element.textContent) },
                                          { node: this.label, text: cleanText(caption) });
        };

        // Moves the walker to the first node after the subtree of its current
        // one; false when there is none.
        function pastSubtree(walker) {
            while (!walker.nextSibling()) {
                if (!walker.parentNode())
                    return false;
            }
            return true;
        }

        function isBox(type) {
            return type === 'RADIO' || type === 'CHECKBOX';
        }

        function isTyped(type) {
            return type === 'TEXT' || type === 'SELECT';
        }

        // The element whose text reads on one line with the node's: its
        // nearest ancestor that does not run within a line of text, within the
        // scope.
        function lineOf(node, scope) {
            var element = node.parentElement;
            while (element && element !== scope && B.hasOwn(INLINE_TAGS, element.tagName))
                element = element.parentElement;
            return element || scope;
        }

        // Whether a node holds another or is it. Climbing from the node costs
        // the engine far less than contains() or a comparison of positions.
        function holds(ancestor, node) {
            for (; node; node = node.parentNode) {
                if (node === ancestor)
                    return true;
            }
            return false;
        }

        // The smallest element that holds all the nodes (the first itself when
        // it holds the others).
        function commonContainer(nodes) {
            var chain = B.list();
            for (var node = nodes[0]; node; node = node.parentNode)
                B.add(chain, node);
            var at = 0;
            for (var i = 1; i < nodes.length; ++i) {
                var found = -1;
                for (var other = nodes[i]; other && found < 0; other = other.parentNode)
                    found = B.indexIn(chain, other);
                if (found < 0)
                    return null;
                at = B.max(at, found);
            }
            return chain[at];
        }

        // Boxes are plain { left, top, right, bottom } in the window's
        // coordinates.
        function boxOf(rect) {
            return { left: rect.left, top: rect.top, right: rect.right, bottom: rect.bottom };
        }

        function min(a, b) {
            return a < b ? a : b;
        }

        function union(a, b) {
            return {
                left: min(a.left, b.left), top: min(a.top, b.top),
                right: B.max(a.right, b.right), bottom: B.max(a.bottom, b.bottom)
            };
        }

        // Whether two boxes share a column, or a line.
        function sameColumn(a, b) {
            return a.left < b.right - 1 && b.left < a.right - 1;
        }

        function sameLine(a, b) {
            return a.top < b.bottom - 1 && b.top < a.bottom - 1;
        }

        // Whether a text laid out after another on its line, or at the start of
        // the line after, goes on with it: a gap wider than a line's height
        // parts two captions on one line (a row of captions over a row of
        // boxes).
        function continues(a, b) {
            var height = B.max(a.bottom - a.top, MIN_LINE);
            if (sameLine(a, b))
                return b.left - a.right <= height;
            return b.top >= a.top + height / 2 && b.top <= a.bottom + height / 2;
        }

        // Finds items of a list asked about mostly in its order (fields as they
        // are described, texts as they are read): each search starts where the
        // last one ended.
        function Finder(list) {
            this.list = list;
            this.last = 0;
        }
        Finder.prototype = B.createDictionary();

        Finder.prototype.find = function (item) {
            var count = this.list.length;
            for (var step = 0; step < count; ++step) {
                var at = (this.last + step) % count;
                if (this.list[at] === item) {
                    this.last = at;
                    return at;
                }
            }
            return -1;
        };

        // The field a label without "for" and without a field inside belongs
        // to: the only field of the smallest container they share ("floating"
        // labels written after their field), or null.
        function freeLabelOwner(label) {
            for (var node = label.parentElement; node; node = node.parentElement) {
                var candidates = node.querySelectorAll(FIELD_SELECTOR);
                var owner = null;
                var count = 0;
                for (var i = 0; i < candidates.length && count < 2; ++i) {
                    if (model.isField(candidates[i])) {
                        owner = candidates[i];
                        ++count;
                    }
                }
                if (count)
                    return count === 1 ? owner : null;
            }
            return null;
        }

        // Where a phrase stands to a field. Those before it: over it (drawn on
        // its box), left of it on its line, above it in its column; those after
        // it: right of it on its line, under it in its column.
        var ROLES = ['over', 'left', 'above', 'right', 'under'];
        var BEFORE_ROLES = 3;

        // What a member reads around the fields of one part of a document (a
        // form, or the fields outside any form): the phrases laid out there, each
        // the caption or the help of the field it stands nearest to, whatever
        // the order the document writes them in. A field's caption is the
        // nearest phrase left of it on its line, else above it in its column,
        // never across another field.
        function Region(reader, root) {
            this.reader = reader;
            this.root = root;
            this.fields = B.list();
            this.phrases = B.list();
            this.habits = B.list();
            this.judge = new help.Judge(root);
            // A form is in the part or not; fields outside any form, one by one.
            var entries = reader.entries;
            for (var i = 0; i < entries.length; ++i) {
                var entry = entries[i];
                var within = entry.element === root || (!!entry.element && holds(root, entry.element));
                if (entry.element && !within)
                    continue;
                for (var j = 0; j < entry.fields.length; ++j) {
                    var field = entry.fields[j];
                    var box = reader.entrySeen[i][j] && (within || holds(root, field)) ? reader.boxOf(field) : null;
                    if (box)
                        B.add(this.fields, { element: field, type: model.fieldType(field), box: box, own: B.list(),
                                             nearest: B.createDictionary(), nearestNamed: B.createDictionary(),
                                             above: B.list(), head: undefined });
                }
            }
            if (!this.fields.length)
                return;
            this.fields = inDocumentOrder(this.fields, reader.finder);
            this.bands = bandsOf(this.fields);
            this.gather();
            this.relate();
            for (var k = 0; k < this.phrases.length; ++k)
                this.place(this.phrases[k]);
        }
        Region.prototype = B.createDictionary();

        Region.prototype.fieldOf = function (element) {
            for (var i = 0; i < this.fields.length; ++i) {
                if (this.fields[i].element === element)
                    return this.fields[i];
            }
            return null;
        };

        // The fields in document order (those outside any form come last in
        // the page model).
        function inDocumentOrder(fields, finder) {
            var sorted = B.list();
            var places = B.list();
            for (var i = 0; i < fields.length; ++i) {
                var place = finder.find(fields[i].element);
                var at = sorted.length;
                while (at > 0 && places[at - 1] > place) {
                    sorted[at] = sorted[at - 1];
                    places[at] = places[at - 1];
                    --at;
                }
                sorted[at] = fields[i];
                places[at] = place;
            }
            return sorted;
        }

        // The heights of the page where texts may be the fields' own: around
        // each field, as far up and down as a caption or a help stands, joined
        // where they meet.
        function bandsOf(fields) {
            var bands = B.list();
            for (var i = 0; i < fields.length; ++i) {
                var band = { top: fields[i].box.top - READING_MARGIN, bottom: fields[i].box.bottom + READING_MARGIN };
                for (var j = 0; j < bands.length; ++j) {
                    if (band.top <= bands[j].bottom && bands[j].top <= band.bottom) {
                        band = { top: min(band.top, bands[j].top), bottom: B.max(band.bottom, bands[j].bottom) };
                        bands[j] = bands[bands.length - 1];
                        bands.length = bands.length - 1;
                        j = -1;
                    }
                }
                B.add(bands, band);
            }
            return bands;
        }

        // Where an element lies from the fields, up and down: NEAR one of them,
        // AWAY from all (nothing in it is read), or BELOW all (the rules of the
        // game under the form).
        var NEAR = 0;
        var AWAY = 1;
        var BELOW = 2;

        Region.prototype.distanceOf = function (rect) {
            if (rect.right <= rect.left && rect.bottom <= rect.top)
                return NEAR;
            var below = true;
            for (var i = 0; i < this.bands.length; ++i) {
                if (rect.bottom >= this.bands[i].top && rect.top <= this.bands[i].bottom)
                    return NEAR;
                below = below && rect.top > this.bands[i].bottom;
            }
            return below ? BELOW : AWAY;
        };

        // The texts, pictures and generated texts of the part, as phrases: what
        // follows on within one block of text, up to a field. Blocks that hold
        // none of its fields are left unread where they lie away from them, and
        // the reading ends at the first block under them all after the last.
        Region.prototype.gather = function () {
            var doc = this.root.ownerDocument;
            var walker = doc.createTreeWalker(this.root, SHOW_ELEMENT | SHOW_TEXT, null, false);
            var range = doc.createRange();
            // The next field to come in the document; the label being read, its
            // field, and the first node after the label.
            var state = { phrase: null, broken: true, next: 0, done: false, label: null, field: null, end: null };
            var node = walker.nextNode();
            while (node && !state.done) {
                var skip = false;
                if (node === state.end)
                    state.label = state.field = state.end = null;
                if (node.nodeType === 3) {
                    var box = hasText(node.nodeValue) ? rangeBox(range, node) : null;
                    if (box && this.isNear(state, box))
                        this.take(state, node, node.nodeValue, box);
                } else {
                    skip = this.takeElement(state, node);
                }
                node = skip ? (pastSubtree(walker) ? walker.currentNode : null) : walker.nextNode();
            }
            range.detach();
        };

        // Takes what an element shows by itself; true when its content is not
        // to be read (a field, a control, a picture).
        Region.prototype.takeElement = function (state, element) {
            var tag = element.tagName;
            if (B.hasOwn(FIELD_TAGS, tag) || isSilent(element)) {
                state.broken = state.broken || tag !== 'INPUT' || model.isField(element);
                this.pass(state, element);
                return true;
            }
            var parts = element.childElementCount;
            // A block of many parts (the paragraphs of the rules) that holds
            // none of the fields is measured whole before its texts are.
            if (parts >= MANY_PARTS && !B.hasOwn(INLINE_TAGS, tag) && !this.holdsNext(state, element)
                && !this.isNear(state, element.getBoundingClientRect()))
                return true;
            if (tag === 'LABEL' && !state.label)
                this.enterLabel(state, element);
            // Captions written one to a line between fields.
            if (tag === 'BR') {
                state.broken = state.broken || holdsFields(lineOf(element, this.root));
                return false;
            }
            if (pictures) {
                var shown = imageText(element);
                var name = shown ? '' : iconName(element);
                if (shown || name) {
                    this.take(state, element, shown || name, elementBox(element), !shown);
                    return true;
                }
            }
            if (!B.hasOwn(VOID_TAGS, tag) && !element.ownerSVGElement && holdsMarksOnly(element))
                this.takeDrawn(state, element);
            return false;
        };

        // Whether an element shows nothing a theme's drawing on it would be
        // written beside but marks: it holds nothing, or, for a block, marks
        // without words, in a part or two at most (the required star of a
        // caption the theme draws on its heading block).
        function holdsMarksOnly(element) {
            var parts = element.childElementCount;
            var block = !B.hasOwn(INLINE_TAGS, element.tagName);
            if (!parts)
                return !hasText(element.textContent) || (block && !hasWords(element.textContent));
            if (parts > 2 || !block)
                return false;
            for (var part = element.firstElementChild; part; part = part.nextElementSibling) {
                if (!B.hasOwn(INLINE_TAGS, part.tagName) || part.childElementCount)
                    return false;
            }
            return !hasWords(element.textContent);
        }

        // Takes the text a theme draws on a field's own boxes: its parent, and
        // each box around that one that holds nothing else a member reads
        // (".champ::before { content: attr(data-label) }" on the box that holds
        // the field, beside an icon or an error line). What is drawn before a
        // box's first part or after its last is its first or last field's; on
        // the field's own parent, whatever text stands between the drawing and
        // the field (an error line over the box), which the layout reading
        // then weighs as any other text.
        Region.prototype.takeDrawnAround = function (state, field) {
            var part = field.element;
            for (var holder = part.parentElement; holder && holder !== this.root; holder = holder.parentElement) {
                var own = part === field.element;
                var first = nothingBeside(part, true, !own);
                var last = nothingBeside(part, false, !own);
                if (!first && !last)
                    return;
                this.takeDrawnOn(state, holder, field, first, last);
                var alone = own ? nothingBeside(part, true, true) && nothingBeside(part, false, true) : first && last;
                if (!alone)
                    return;
                part = holder;
            }
        };

        // Whether no element stands on one side of the part within its holder
        // but those that hold no field and, where texts count, show no words:
        // an icon, a button of the box's own (to clear it, to show what it
        // holds), an error line empty or not shown yet.
        function nothingBeside(part, before, texts) {
            var other = before ? part.previousElementSibling : part.nextElementSibling;
            for (; other; other = before ? other.previousElementSibling : other.nextElementSibling) {
                if (holdsField(other) || (texts && hasWords(other.textContent) && elementBox(other)))
                    return false;
            }
            return true;
        }

        // Whether an element is a field of the form or holds one.
        function holdsField(element) {
            if (model.isField(element))
                return true;
            var controls = element.querySelectorAll(FIELD_SELECTOR);
            for (var i = 0; i < controls.length; ++i) {
                if (model.isField(controls[i]))
                    return true;
            }
            return false;
        }

        // Whether an element is positioned, so that what it draws out of the
        // flow is placed against its own box: its own style is read far faster
        // than a drawing's.
        function isPositioned(element) {
            var style = help.styleOf(element);
            return !!style && style.position !== 'static';
        }

        // Takes the text a theme draws before and after an element that holds
        // a field, each a phrase of its own, laid out in the room the element
        // leaves before or after what it holds. The style of a drawing is asked
        // only where the element leaves room for a line of caption before the
        // field (above it or left of it) or after it (under it, or right of a
        // box without a text of its own), or where the field's own parent,
        // positioned, leaves none: there a drawing placed out of the flow is
        // laid over the box's border (the notch of a floating caption). The
        // style costs far more than a box.
        Region.prototype.takeDrawnOn = function (state, element, field, first, last) {
            var box = elementBox(element);
            if (!box)
                return;
            var own = field.box;
            var roomBefore = own.top - box.top >= MIN_LINE || own.left - box.left >= MIN_LINE;
            var roomAfter = box.bottom - own.bottom >= MIN_LINE
                            || (isBox(field.type) && box.right - own.right >= MIN_LINE && !hasText(element.textContent));
            var placed = !roomBefore && !roomAfter && (first || last) && element === field.element.parentElement
                         && isPositioned(element);
            var before = first && (roomBefore || placed) ? generatedText(element, '::before', placed) : '';
            var after = last && (roomAfter || placed) ? generatedText(element, '::after', placed) : '';
            if (!hasWords(before) && !hasWords(after))
                return;
            var content = childrenBox(element) || own;
            if (hasWords(before))
                this.takeApart(state, element, before, roomAround(box, content, false));
            if (hasWords(after))
                this.takeApart(state, element, after, roomAround(box, content, true));
        };

        // Takes a drawn text as a phrase of its own, laid out in a room: the
        // room is as wide as the box it is drawn on, not as the text.
        Region.prototype.takeApart = function (state, node, text, box) {
            state.broken = true;
            this.take(state, node, text, box);
            if (state.phrase && state.phrase.node === node)
                state.phrase.room = true;
            state.broken = true;
        };

        // Where the element's children are laid out, or null.
        function childrenBox(element) {
            var found = null;
            for (var child = element.firstElementChild; child; child = child.nextElementSibling) {
                var box = elementBox(child);
                if (box)
                    found = found ? union(found, box) : box;
            }
            return found;
        }

        // The room an element's box leaves before what it holds (a line above
        // it, else the start of its line) or after it (a line under it, else
        // the end of its line); what it holds where there is none (a text laid
        // over its box).
        function roomAround(box, content, after) {
            var room = { left: box.left, top: content.top, right: box.right, bottom: content.bottom };
            if ((after ? box.bottom - content.bottom : content.top - box.top) >= MIN_LINE / 2) {
                room.top = after ? content.bottom : box.top;
                room.bottom = after ? box.bottom : content.top;
            } else if ((after ? box.right - content.right : content.left - box.left) >= 2) {
                room.left = after ? content.right : box.left;
                room.right = after ? box.right : content.left;
            } else {
                room = content;
            }
            return room;
        }

        // Takes the text a theme draws in an empty element near a field: its
        // box is measured first, as the style of its drawings costs far more.
        Region.prototype.takeDrawn = function (state, element) {
            var box = elementBox(element);
            if (!box || !this.isNear(state, box))
                return;
            var drawn = generatedText(element, '::before') + ' ' + generatedText(element, '::after');
            if (hasWords(drawn))
                this.take(state, element, drawn, box);
        };

        // Whether what lies in the box is near a field: the reading ends at the
        // first thing under them all once the last field is passed.
        Region.prototype.isNear = function (state, rect) {
            var distance = this.distanceOf(rect);
            state.done = distance === BELOW && state.next >= this.fields.length;
            return distance === NEAR;
        };

        // Reads what follows as a field's label, up to the first node after the
        // label, when the label names a field.
        Region.prototype.enterLabel = function (state, label) {
            var field = this.reader.labelledBy(label);
            if (!field)
                return;
            var walker = label.ownerDocument.createTreeWalker(this.root, SHOW_ELEMENT | SHOW_TEXT, null, false);
            walker.currentNode = label;
            state.label = label;
            state.field = field;
            state.end = pastSubtree(walker) ? walker.currentNode : null;
        };

        // Moves past a field of the part: the next to come follows it.
        Region.prototype.pass = function (state, element) {
            var at = this.placeAfter(state.next, element);
            if (at < 0)
                return;
            state.next = at + 1;
            this.takeDrawnAround(state, this.fields[at]);
        };

        // Whether the element holds the next field to come: the fields lie in
        // document order, so one that holds none of the next holds none after
        // it either.
        Region.prototype.holdsNext = function (state, element) {
            var next = this.fields[state.next];
            return !!next && holds(element, next.element);
        };

        // Where a field of the part is, from a place on, or -1.
        Region.prototype.placeAfter = function (from, element) {
            for (var i = from; i < this.fields.length; ++i) {
                if (this.fields[i].element === element)
                    return i;
            }
            return -1;
        };

        function holdsFields(element) {
            var candidates = element.querySelectorAll(FIELD_SELECTOR);
            for (var i = 0; i < candidates.length; ++i) {
                if (model.isField(candidates[i]))
                    return true;
            }
            return false;
        }

        // Adds a text laid out in the box to the phrase it goes on with, or
        // starts a phrase with it: a text a member reads, small print, or the
        // name of an icon. The label of a field seen is its caption wherever it
        // stands, shown or not; any other text counts only where it shows.
        Region.prototype.take = function (state, node, text, box, named) {
            var label = state.field;
            if (box && !(label && this.fieldOf(label)))
                box = this.reader.shown(node.nodeType === 1 ? node : node.parentElement, box);
            if (!box)
                return;
            var block = lineOf(node, this.root);
            var element = node.nodeType === 1 ? node : node.parentElement;
            var phrase = state.phrase;
            if (state.broken || !phrase || phrase.block !== block || phrase.label !== label
                || !continues(phrase.last, box) || startsOwnLine(phrase, element, box)) {
                phrase = { node: node, block: block, label: label, text: '', whole: '', aside: '', names: '', named: false,
                           help: false, helped: undefined, box: box, last: box, lastElement: element, band: null,
                           relations: null, owners: B.list(), room: false };
                B.add(this.phrases, phrase);
                state.phrase = phrase;
            }
            if (named)
                phrase.names += ' ' + text;
            else if (node.nodeType === 3 && help.isSmallPrint(node))
                phrase.aside += ' ' + text;
            else
                phrase.text += ' ' + text;
            phrase.box = union(phrase.box, box);
            phrase.last = box;
            phrase.lastElement = element;
            state.broken = false;
        };

        // Whether a text on the line after a phrase's starts a line of its own:
        // written in another element of the line's block that the theme lays
        // out as a block (a caption, then its help, each a <span> shown as a
        // block) is read apart; a caption that wraps goes on.
        function startsOwnLine(phrase, element, box) {
            if (sameLine(phrase.last, box) || element === phrase.lastElement || holds(element, phrase.lastElement)
                || !B.hasOwn(INLINE_TAGS, element.tagName))
                return false;
            var style = help.styleOf(element);
            return !!style && !B.test(/^(inline|contents)/, '' + style.display);
        }

        function rangeBox(range, node) {
            range.selectNodeContents(node);
            var rect = range.getBoundingClientRect();
            return rect.width || rect.height ? boxOf(rect) : null;
        }

        function elementBox(element) {
            var rect = element.getBoundingClientRect();
            return rect.width || rect.height ? boxOf(rect) : null;
        }

        // How far down a phrase reads as one line with a field: a cell with
        // nothing else in it spans its whole row (a caption cell over two rows,
        // its text centred, is left of both fields).
        Region.prototype.bandOf = function (phrase) {
            var cell = phrase.block;
            if ((cell.tagName !== 'TD' && cell.tagName !== 'TH') || holdsFields(cell))
                return phrase.box;
            var rect = cell.getBoundingClientRect();
            return { left: phrase.box.left, right: phrase.box.right, top: min(rect.top, phrase.box.top),
                     bottom: B.max(rect.bottom, phrase.box.bottom) };
        };

        // Where a phrase (its box, and how far down it reads as one line) stands
        // to a field's box: false when nowhere, else its role and how far it is,
        // written into "stands" (phrases meet fields by the thousand).
        function standing(phrase, f, stands) {
            var box = phrase.box;
            if (sameColumn(box, f) && sameLine(box, f))
                return either('over', 0, '', 0, stands);
            if (sameLine(phrase.band, f))
                return either('left', f.left - box.right, 'right', box.left - f.right, stands);
            return standsInColumn(box, f, phrase.room) && either('above', f.top - box.bottom, 'under', box.top - f.bottom, stands);
        }

        // The role of a phrase a gap before a field, or else a gap after it.
        function either(before, gapBefore, after, gapAfter, stands) {
            var isBefore = gapBefore >= -LAYOUT_SLACK;
            if (!isBefore && gapAfter < -LAYOUT_SLACK)
                return false;
            stands.role = isBefore ? before : after;
            stands.distance = B.max(0, isBefore ? gapBefore : gapAfter);
            return true;
        }

        // Whether a phrase stands in a field's column: across it, or ending
        // just before it (a field indented under its caption, as a definition
        // under its term); a room across it.
        function standsInColumn(box, f, room) {
            return box.left < f.right - 1 && box.right > f.left - (room ? 1 : INDENT);
        }

        // Where each worded phrase stands to the fields nearest it, one list
        // per role: the fields it is nearest to that way (several when they
        // stand at one distance, as boxes under one caption), and how far. A
        // phrase stands so only to a field it is one of the nearest phrases of,
        // that way: another phrase between them (a caption over a caption)
        // parts them. Each field's nearest phrases are found first. A phrase
        // that shows no words reads as the names of its icons: those never part
        // a text a member reads from its field, nor are they parted from it. Its
        // small print counts only where it shows no other words. A help is
        // nobody's.
        Region.prototype.relate = function () {
            var stands = { role: '', distance: 0 };
            var worded = B.list();
            for (var i = 0; i < this.phrases.length; ++i) {
                var phrase = this.phrases[i];
                var shown = hasWords(phrase.text) ? phrase.text : phrase.aside + ' ' + phrase.text;
                phrase.named = !hasWords(shown) && hasWords(phrase.names);
                phrase.text = cleanText(phrase.named ? phrase.names + ' ' + shown : shown);
                phrase.whole = phrase.text;
                // Help from its first word is nobody's caption, wherever it
                // stands; help written after a caption is left out of it.
                phrase.help = !phrase.label && !phrase.named && help.isHelpText(phrase.text);
                if (!phrase.help)
                    phrase.text = help.captionPart(phrase.text);
                if (phrase.help || !hasLetters(phrase.text))
                    continue;
                phrase.relations = B.createDictionary();
                phrase.band = this.bandOf(phrase);
                B.add(worded, phrase);
                var named = phrase.named;
                for (var j = 0; j < this.fields.length; ++j) {
                    var field = this.fields[j];
                    if (standing(phrase, field.box, stands)) {
                        var nearestOf = named ? field.nearestNamed : field.nearest;
                        var least = nearestOf[stands.role];
                        nearestOf[stands.role] = least === undefined ? stands.distance : min(least, stands.distance);
                        if (!named && stands.role === 'above' && stands.distance <= READING_MARGIN)
                            keepAbove(field.above, phrase, stands.distance);
                    }
                }
            }
            this.findHelp();
            for (var k = 0; k < worded.length; ++k) {
                var word = worded[k];
                if (word.help) {
                    word.relations = null;
                    continue;
                }
                for (var m = 0; m < this.fields.length; ++m) {
                    var near = this.fields[m];
                    if (standing(word, near.box, stands)
                        && stands.distance <= (word.named ? near.nearestNamed : near.nearest)[stands.role] + LAYOUT_SLACK)
                        nearest(word.relations, stands.role, near, stands.distance);
                }
            }
        };

        // Keeps the field's nearest phrases above it, nearest first: a caption
        // over a help over the field are among them.
        var KEPT_ABOVE = 3;

        function keepAbove(above, phrase, distance) {
            var at = above.length;
            while (at > 0 && above[at - 1].distance > distance)
                --at;
            if (at >= KEPT_ABOVE)
                return;
            for (var i = above.length < KEPT_ABOVE ? above.length : KEPT_ABOVE - 1; i > at; --i)
                above[i] = above[i - 1];
            above[at] = { phrase: phrase, distance: distance };
        }

        // Help between a caption and its box is help, not the box's caption:
        // the text nearest above a field, under the caption that heads it
        // (nothing parts them from the field: a row of captions over a row of
        // helps over a row of boxes reads so too), or alone over it, as the
        // help reader judges it from what it says, what the page makes it and
        // where it stands. Helps are kept out of every caption, and the caption
        // over one is read as the nearest above its field.
        Region.prototype.findHelp = function () {
            var found = false;
            for (var i = 0; i < this.fields.length; ++i) {
                var above = this.fields[i].above;
                var nearest = above.length ? above[0].phrase : null;
                if (!nearest || nearest.label || nearest.help)
                    continue;
                var caption = null;
                for (var j = 1; j < above.length && !caption; ++j) {
                    if (above[j].phrase.box.bottom <= nearest.box.top + LAYOUT_SLACK)
                        caption = above[j].phrase;
                }
                nearest.help = !!this.helpSignal(i, nearest, caption && this.isUnparted(i, caption, nearest) ? caption : null);
                found = found || nearest.help;
            }
            for (var k = 0; found && k < this.fields.length; ++k) {
                var field = this.fields[k];
                var at = 0;
                while (at < field.above.length && field.above[at].phrase.help)
                    ++at;
                if (at)
                    field.nearest.above = at < field.above.length ? field.above[at].distance : undefined;
            }
        };

        // The help reader's signal that makes the phrase nearest above a
        // field help, under a caption or alone, or ''.
        Region.prototype.helpSignal = function (at, phrase, caption) {
            var field = this.fields[at].element;
            var facts = {
                field: field, help: phrase, caption: caption, helpInGroup: this.inOwnGroup(at, phrase.node),
                labelled: this.reader.statesCaption(field), captionLabelsField: !!caption && caption.label === field,
                captionInGroup: !!caption && this.inOwnGroup(at, caption.node)
            };
            return caption ? this.judge.under(facts) : this.judge.alone(facts);
        };

        // Whether a caption over a help over a field read together: no other
        // field stands between the caption and the field in the field's column,
        // nor on the help's line (whose text it would be).
        Region.prototype.isUnparted = function (at, caption, nearest) {
            var own = this.fields[at].box;
            for (var i = 0; i < this.fields.length; ++i) {
                var other = this.fields[i].box;
                if (i === at)
                    continue;
                if (sameLine(other, nearest.box) || (sameColumn(other, own) && other.top >= caption.box.bottom - LAYOUT_SLACK
                                                  && other.bottom <= own.top + LAYOUT_SLACK))
                    return false;
            }
            return true;
        };

        // Whether the smallest element that holds the node and the field holds
        // no other field: the field's own group. Fields lie in document order,
        // so one that holds another holds a neighbour.
        Region.prototype.inOwnGroup = function (at, node) {
            var element = this.fields[at].element;
            var group = node.parentNode;
            while (group && !holds(group, element))
                group = group.parentNode;
            var before = this.fields[at - 1];
            var after = this.fields[at + 1];
            return !!group && !(before && holds(group, before.element)) && !(after && holds(group, after.element));
        };

        function nearest(relations, role, field, distance) {
            var found = relations[role];
            if (!found || distance < found.distance - LAYOUT_SLACK) {
                relations[role] = { fields: B.list(field), distance: distance };
                return;
            }
            if (distance <= found.distance + LAYOUT_SLACK) {
                B.add(found.fields, field);
                found.distance = min(found.distance, distance);
            }
        }

        // Gives the phrase to the fields it is the caption or the help of. A
        // label is its field's wherever it stands. Another phrase is the field's
        // it shares the smallest block with (a caption cell and its field's cell
        // in one row), else the nearest field's; between a field before it and
        // one after it at the same distance (on one line, at any distance), a
        // box's when it stands right of the box, else as the container's fields
        // have theirs: after them or before them.
        Region.prototype.place = function (phrase) {
            var relations = phrase.relations;
            if (!relations)
                return;
            if (phrase.label) {
                var own = this.fieldOf(phrase.label);
                var stands = { role: '', distance: 0 };
                if (own && standing(phrase, own.box, stands))
                    this.give(phrase, B.list(own), stands.role, stands.distance);
                return;
            }
            var candidates = B.list();
            var deepest = 0;
            for (var i = 0; i < ROLES.length; ++i) {
                var found = relations[ROLES[i]];
                if (!found)
                    continue;
                var depth = depthOf(commonContainer([phrase.node, found.fields[0].element]));
                deepest = B.max(deepest, depth);
                B.add(candidates, { role: ROLES[i], found: found, at: i, depth: depth });
            }
            var best = null;
            var after = null;
            var left = null;
            for (var j = 0; j < candidates.length; ++j) {
                var candidate = candidates[j];
                if (candidate.depth < deepest)
                    continue;
                if (!best || candidate.found.distance < best.found.distance - LAYOUT_SLACK)
                    best = candidate;
                if (candidate.at >= BEFORE_ROLES && (!after || candidate.found.distance < after.found.distance))
                    after = candidate;
                if (candidate.role === 'left')
                    left = candidate;
            }
            if (!best)
                return;
            // A text on a box's line, before it, is read with that box before
            // any other under it: gaps across a line and down a column do not
            // compare (a caption far left of its box, a check box just under).
            if (best.role === 'above' && left)
                best = left;
            if (best.at < BEFORE_ROLES && after && after.found.distance <= best.found.distance + LAYOUT_SLACK
                && this.followsField(after, best))
                best = after;
            // Between two boxes on a line the gaps say nothing: a form in two
            // columns sets its second caption nearer the first box.
            else if (best.role === 'right' && left && !this.followsField(best, left))
                best = left;
            this.give(phrase, best.found.fields, best.role, best.found.distance);
        };

        function depthOf(node) {
            var depth = 0;
            for (; node; node = node.parentNode)
                ++depth;
            return depth;
        }

        Region.prototype.give = function (phrase, fields, role, distance) {
            phrase.owners = fields;
            for (var i = 0; i < fields.length; ++i)
                B.add(fields[i].own, { phrase: phrase, role: role, distance: distance });
        };

        // What the texts around a field tell of the value it takes, for the
        // value fit, besides what the field holds or names itself (its
        // placeholder, its labels, its aria-describedby): the helps that stand
        // nearest to it, then the caption it reads where it stands, whole,
        // with its small print. Boxes that share a caption share its helps,
        // and a caption over several fields heads them: neither is one box's.
        Region.prototype.helpsOf = function (field) {
            var texts = B.list();
            if (this.runOf(field).length > 1)
                return texts;
            for (var i = 0; i < this.phrases.length; ++i) {
                var phrase = this.phrases[i];
                if (!phrase.help)
                    continue;
                if (phrase.helped === undefined)
                    phrase.helped = this.helpedBy(phrase);
                if (phrase.helped === field)
                    B.add(texts, phrase.whole);
            }
            var caption = this.captionOf(field);
            if (caption && !caption.label && caption.owners.length === 1)
                B.add(texts, caption.whole + ' ' + cleanText(caption.aside));
            return texts;
        };

        // The field a help is written for: the one it stands nearest to within
        // the smallest group they share, or null where it stands as near to
        // several or near none.
        Region.prototype.helpedBy = function (phrase) {
            phrase.band = phrase.band || this.bandOf(phrase);
            var stands = { role: '', distance: 0 };
            var best = null;
            var depth = -1;
            var distance = 0;
            var shared = false;
            for (var i = 0; i < this.fields.length; ++i) {
                var field = this.fields[i];
                if (!standing(phrase, field.box, stands) || stands.distance > READING_MARGIN)
                    continue;
                var at = depthOf(commonContainer([phrase.node, field.element]));
                if (at < depth)
                    continue;
                if (at > depth || stands.distance < distance - LAYOUT_SLACK) {
                    best = field;
                    depth = at;
                    distance = stands.distance;
                    shared = false;
                } else if (stands.distance <= distance + LAYOUT_SLACK) {
                    shared = true;
                }
            }
            return shared ? null : best;
        };

        // Whether a phrase at one distance from a field before it and one after
        // it is the first one's.
        Region.prototype.followsField = function (after, before) {
            var previous = after.found.fields[0];
            if (after.role === 'right' && isBox(previous.type))
                return true;
            var container = commonContainer([previous.element, before.found.fields[0].element]);
            return !!container && this.captionsFollow(container);
        };

        // Whether the container's fields are each followed by their caption
        // rather than preceded by it: a phrase after its last field, none
        // before its first.
        Region.prototype.captionsFollow = function (container) {
            for (var i = 0; i < this.habits.length; ++i) {
                if (this.habits[i][0] === container)
                    return this.habits[i][1];
            }
            var first = null;
            var last = null;
            for (var j = 0; j < this.fields.length; ++j) {
                var field = this.fields[j];
                if (field.type !== 'SUBMIT' && holds(container, field.element)) {
                    first = first || field;
                    last = field;
                }
            }
            var before = false;
            var after = false;
            for (var k = 0; first && k < this.phrases.length; ++k) {
                var phrase = this.phrases[k];
                if (!phrase.relations || !holds(container, phrase.node))
                    continue;
                for (var r = 0; r < ROLES.length; ++r) {
                    var found = phrase.relations[ROLES[r]];
                    if (found && B.indexIn(found.fields, r < BEFORE_ROLES ? first : last) >= 0) {
                        before = before || r < BEFORE_ROLES;
                        after = after || r >= BEFORE_ROLES;
                    }
                }
            }
            var follow = after && !before;
            B.add(this.habits, [container, follow]);
            return follow;
        };

        // The nearest of the field's phrases in one of the roles (the first
        // role at one distance), or null. An icon's name never replaces a text
        // a member reads (a title shows only under the pointer).
        function ownPhrase(field, roles) {
            var found = null;
            var rank = 0;
            for (var i = 0; i < field.own.length; ++i) {
                var own = field.own[i];
                var at = B.indexIn(roles, own.role);
                var nearer = !found || (found.phrase.named && !own.phrase.named)
                             || (found.phrase.named === own.phrase.named
                                 && (own.distance < found.distance || (own.distance === found.distance && at < rank)));
                if (at >= 0 && nearer) {
                    found = own;
                    rank = at;
                }
            }
            return found ? found.phrase : null;
        }

        // The field laid out nearest left of the field on its line, or null.
        Region.prototype.leftOnLine = function (field) {
            var found = null;
            for (var i = 0; i < this.fields.length; ++i) {
                var other = this.fields[i];
                if (other !== field && sameLine(other.box, field.box) && other.box.right <= field.box.left + LAYOUT_SLACK
                    && (!found || other.box.right > found.box.right))
                    found = other;
            }
            return found;
        };

        // Whether another field on the field's line has a caption of its own in
        // the row of its caption above: the field is in a grid whose column
        // heads are its captions (what stands left of the row is its head, not
        // each field's).
        Region.prototype.isInGrid = function (field, above) {
            for (var i = 0; i < this.fields.length; ++i) {
                var other = this.fields[i];
                if (other === field || !sameLine(other.box, field.box) || B.indexIn(above.owners, other) >= 0)
                    continue;
                var head = ownPhrase(other, ['above']);
                if (head && head !== above && sameLine(head.box, above.box))
                    return true;
            }
            return false;
        };

        // The phrase a field reads as its caption where it stands, or null: its
        // label when that stands nearest. The head the page states for it
        // stands above it wherever it is laid out. Boxes on one line under one
        // caption leave it to the first of them.
        Region.prototype.captionOf = function (field) {
            var above = this.headOf(field) || ownPhrase(field, ['above']);
            if (above && this.isInGrid(field, above))
                return above;
            var left = ownPhrase(field, ['over', 'left']);
            if (left)
                return left;
            var beside = this.leftOnLine(field);
            return above && !(beside && B.indexIn(above.owners, beside) >= 0) ? above : null;
        };

        // The phrase the page states as the head of a field, or null: the term
        // of the definition that holds it (the <dt> before its <dd>), or the
        // head of the column its cell stands in, however the engine lays them
        // out (a definition list drawn as a grid by a style this engine does
        // not lay out stands its terms right-aligned above their boxes), where
        // the definition or the cell holds that field alone.
        Region.prototype.headOf = function (field) {
            if (field.head === undefined)
                field.head = this.findHead(field);
            return field.head;
        };

        Region.prototype.findHead = function (field) {
            var holder = headHolder(field.element, this.root);
            var head = holder ? headElement(holder) : null;
            if (!head || !this.holdsAlone(holder, field))
                return null;
            for (var i = 0; i < this.phrases.length; ++i) {
                var phrase = this.phrases[i];
                if (phrase.relations && holds(head, phrase.node))
                    return phrase;
            }
            return null;
        };

        // Whether the element holds the field and no other field a member
        // sees. Boxes that share a definition or a cell each say what they take
        // (their hints) under a term that names them together: where they
        // stand reads them.
        Region.prototype.holdsAlone = function (element, field) {
            for (var i = 0; i < this.fields.length; ++i) {
                if (this.fields[i] !== field && holds(element, this.fields[i].element))
                    return false;
            }
            return true;
        };

        // The definition or the table cell that holds a field, within the
        // scope, or null.
        function headHolder(element, scope) {
            for (var node = element.parentElement; node && node !== scope; node = node.parentElement) {
                var tag = node.tagName;
                if (tag === 'DD' || tag === 'TD' || tag === 'TH')
                    return node;
            }
            return null;
        }

        // The element that heads a definition or a cell, or null: the term
        // before the definition; the head of the cell's column in the table's
        // head row (the last row of its <thead>, else its first row when that
        // holds heads only), when it heads that column alone.
        function headElement(holder) {
            if (holder.tagName === 'DD') {
                var term = holder.previousElementSibling;
                while (term && term.tagName === 'DD')
                    term = term.previousElementSibling;
                return term && term.tagName === 'DT' ? term : null;
            }
            var row = holder.parentElement;
            var head = row ? headRow(row) : null;
            if (!head || head === row)
                return null;
            var column = 0;
            for (var cell = row.firstElementChild; cell && cell !== holder; cell = cell.nextElementSibling)
                column += cell.colSpan || 1;
            var at = 0;
            for (var top = head.firstElementChild; top; top = top.nextElementSibling) {
                var span = top.colSpan || 1;
                if (column < at + span)
                    return column === at && span === 1 ? top : null;
                at += span;
            }
            return null;
        }

        // The head row of the table a row stands in, or null.
        function headRow(row) {
            var table = row.parentElement;
            if (table && table.tagName !== 'TABLE')
                table = table.parentElement;
            if (!table || table.tagName !== 'TABLE' || !table.rows.length)
                return null;
            var head = table.tHead;
            if (head && head.rows.length)
                return head.rows[head.rows.length - 1];
            var first = table.rows[0];
            for (var cell = first.firstElementChild; cell; cell = cell.nextElementSibling) {
                if (cell.tagName !== 'TH')
                    return null;
            }
            return first;
        }

        // The phrase after the field that is its own (a box's text, a caption
        // under its field), or null.
        Region.prototype.trailingOf = function (field) {
            return ownPhrase(field, ['right', 'under']);
        };

        // The field just left of this one on its line with nothing worded
        // between them, or null.
        Region.prototype.besideOf = function (field) {
            var beside = this.leftOnLine(field);
            if (!beside)
                return null;
            for (var i = 0; i < this.phrases.length; ++i) {
                var box = this.phrases[i].box;
                if (this.phrases[i].relations && sameLine(box, field.box) && box.left >= beside.box.right - LAYOUT_SLACK
                    && box.right <= field.box.left + LAYOUT_SLACK)
                    return null;
            }
            return beside;
        };

        // The part of a caption a field of the boxes that share it reads: a
        // caption that names as many parts as the boxes on its line ("Code
        // postal / Ville", "Nom et prénom" over two boxes) names each box by
        // its part, in their order; else the whole caption.
        Region.prototype.partOf = function (field, caption) {
            if (!isTyped(field.type) || !B.test(PARTS, caption))
                return caption;
            var parts = B.split(caption, PARTS);
            var run = this.runOf(field);
            var at = B.indexIn(run, field);
            return run.length === parts.length && at >= 0 && hasWords(parts[at]) ? parts[at] : caption;
        };

        // The boxes on a field's line that share one caption with it, in their
        // order: each the next one's beside (nothing written between them),
        // each taking a text or a choice.
        Region.prototype.runOf = function (field) {
            var first = field;
            for (var left = this.besideOf(first); left && isTyped(left.type); left = this.besideOf(first))
                first = left;
            var run = [first];
            for (var next = this.besideAfter(first); next && isTyped(next.type); next = this.besideAfter(next))
                B.add(run, next);
            return run;
        };

        Region.prototype.besideAfter = function (field) {
            for (var i = 0; i < this.fields.length; ++i) {
                var other = this.fields[i];
                if (other !== field && sameLine(other.box, field.box) && this.besideOf(other) === field)
                    return other;
            }
            return null;
        };

        // Reads the captions of a document's fields, part by part, once each:
        // the fields in document order, whether each is seen, and its labels.
        function Reader(doc, entries, seen) {
            read = this;
            this.doc = doc;
            this.entries = entries;
            this.entrySeen = seen;
            this.fields = B.list();
            this.seen = B.list();
            this.labels = B.list();
            this.regions = B.list();
            var ids = B.createDictionary();
            var elements = doc.querySelectorAll(FIELD_SELECTOR);
            for (var i = 0; i < elements.length; ++i) {
                if (!model.isField(elements[i]))
                    continue;
                var id = '' + (elements[i].id || '');
                if (id)
                    ids[id] = (ids[id] || 0) + 1;
                B.add(this.fields, elements[i]);
                B.add(this.seen, false);
                B.add(this.labels, B.list());
            }
            this.finder = new Finder(this.fields);
            for (var j = 0; j < entries.length; ++j) {
                for (var k = 0; k < entries[j].fields.length; ++k) {
                    var at = this.finder.find(entries[j].fields[k]);
                    if (at >= 0)
                        this.seen[at] = seen[j][k];
                }
            }
            this.readLabels(doc, ids);
            this.shownBox = model.shownBoxReader(doc.defaultView);
            this.shownElement = null;
            this.shownPart = null;
        }
        Reader.prototype = B.createDictionary();

        // Gives each label to the field it names: its control, the field it
        // holds, or the only field of the smallest container they share. A
        // label "for" an id that several fields carry (a form written twice,
        // once for each size of screen) names the first of them a member sees.
        Reader.prototype.readLabels = function (doc, ids) {
            this.labelElements = B.list();
            this.labelOwners = B.list();
            var labels = doc.getElementsByTagName('label');
            for (var i = 0; i < labels.length; ++i) {
                var label = labels[i];
                var twins = label.htmlFor && ids[label.htmlFor] > 1;
                var owner = twins ? this.shownTwin(label.htmlFor) : label.control;
                if (!owner && !twins && !label.htmlFor)
                    owner = freeLabelOwner(label);
                var at = owner ? this.finder.find(owner) : -1;
                if (at < 0)
                    continue;
                B.add(this.labels[at], label);
                B.add(this.labelElements, label);
                B.add(this.labelOwners, owner);
            }
            this.labelFinder = new Finder(this.labelElements);
        };

        Reader.prototype.shownTwin = function (id) {
            var first = null;
            for (var i = 0; i < this.fields.length; ++i) {
                if (this.fields[i].id === id) {
                    if (this.seen[i])
                        return this.fields[i];
                    first = first || this.fields[i];
                }
            }
            return first;
        };

        // The field's labels, in document order.
        Reader.prototype.labelsOf = function (element) {
            var at = this.finder.find(element);
            return at < 0 ? B.list() : this.labels[at];
        };

        // The field a label names, or null.
        Reader.prototype.labelledBy = function (label) {
            var at = this.labelFinder.find(label);
            return at < 0 ? null : this.labelOwners[at];
        };

        // What shows of a box an element lays out, or null: texts that a box
        // cuts away (a step of a form slid out of its frame) or that are hidden
        // are not read. Texts come in document order: the last element asked
        // about is kept.
        Reader.prototype.shown = function (element, box) {
            if (element !== this.shownElement) {
                this.shownElement = element;
                this.shownPart = this.shownBox(element);
            }
            var part = this.shownPart;
            if (!part)
                return null;
            var cut = {
                left: B.max(box.left, part.left), top: B.max(box.top, part.top),
                right: min(box.right, part.right), bottom: min(box.bottom, part.bottom)
            };
            return cut.right > cut.left && cut.bottom > cut.top ? cut : null;
        };

        // Where a field a member sees is laid out; a box or a list shown
        // through its label where the page hides it, its label's.
        Reader.prototype.boxOf = function (element) {
            var box = elementBox(element);
            var labels = box && box.right - box.left >= 2 ? B.list() : this.labelsOf(element);
            for (var i = 0; !box && i < labels.length; ++i)
                box = elementBox(labels[i]);
            return box;
        };

        // The part of the document a form's fields are read in: the form and
        // its fields (a form an old page closed early holds none of them), or
        // what holds the fields outside any form.
        Reader.prototype.regionOf = function (entry) {
            // The fields come in document order: what holds the first and the
            // last holds those between.
            var fields = entry.fields;
            var nodes = fields.length ? B.list(fields[0], fields[fields.length - 1]) : B.list();
            if (entry.element)
                B.add(nodes, entry.element);
            var root = nodes.length ? commonContainer(nodes) : null;
            if (!root || root.nodeType !== 1)
                root = this.doc.body || this.doc.documentElement;
            for (var j = 0; j < this.regions.length; ++j) {
                if (this.regions[j].root === root)
                    return this.regions[j];
            }
            var region = new Region(this, root);
            B.add(this.regions, region);
            return region;
        };

        // The field's caption, whether its own or the one it reads where it
        // stands: a text.
        Reader.prototype.captionText = function (element, region, whole) {
            var labels = this.labelsOf(element);
            if (labels.length)
                return readableText(labels[0]);
            var own = cleanText(element.getAttribute('aria-label'));
            if (own)
                return own;
            var field = region.fieldOf(element);
            return field ? this.textBefore(field, region, whole) || this.sharedCaption(field, region, whole) : '';
        };

        // The caption the field reads before it, unless it is its label. A
        // caption laid out outside the field's own group heads several fields
        // (a fieldset's legend over boxes each with its label under it, a
        // section's title): a field that takes a text or a choice and whose
        // caption the page states reads its own only.
        Reader.prototype.textBefore = function (field, region, whole) {
            var caption = region.captionOf(field);
            if (!caption || caption.label)
                return '';
            var heads = isTyped(field.type) && !region.inOwnGroup(B.indexIn(region.fields, field), caption.node);
            if (heads && this.statesCaption(field.element))
                return '';
            return whole ? caption.text : region.partOf(field, caption.text);
        };

        // Whether the page states the field's caption in words: a label, its
        // aria-label, what its aria-labelledby names.
        Reader.prototype.statesCaption = function (element) {
            var labels = this.labelsOf(element);
            for (var i = 0; i < labels.length; ++i) {
                var label = labels[i];
                if (hasWords(holdsFields(label) ? readableText(label) : label.textContent))
                    return true;
            }
            return hasWords(element.getAttribute('aria-label'))
                   || !!textOfIds(element.ownerDocument, element.getAttribute('aria-labelledby'));
        };

        // The caption a field without one of its own (a text box or a list)
        // reads where it stands: the phrase after it that is its own, or the
        // caption it shares with the field just left of it on its line, read
        // with the field's own hint as one caption (the box "mm" under "Date de
        // naissance" asks for the month of birth).
        Reader.prototype.positional = function (field, region) {
            var after = region.trailingOf(field);
            if (after && !after.label)
                return after.text;
            var shared = this.sharedCaption(field, region);
            var hint = hintOf(field.element);
            return shared && hasWords(hint) ? shared + ' ' + hint : shared;
        };

        // The caption of the field just left of this one on its line, where
        // both take a text or a choice and nothing is written between them
        // ("Date de naissance" over "jj", "mm", "aaaa"), or the part of it
        // that names this field ("Code postal / Ville"). Whole: the caption
        // all the fields share.
        Reader.prototype.sharedCaption = function (field, region, whole) {
            var beside = region.besideOf(field);
            if (!beside || !isTyped(beside.type) || !isTyped(field.type))
                return '';
            var shared = this.captionText(beside.element, region, true);
            return whole ? shared : region.partOf(field, shared);
        };

        // What a field's own hint (its placeholder) says it takes, or '': an
        // example or a value it shows is help, and so is what follows its
        // caption ("Votre e-mail (ex. : prenom.nom@domaine.fr)"); a format
        // names the part of a date a box takes.
        function hintOf(element) {
            var hint = cleanText(element.getAttribute('placeholder'));
            return help.showsExample(hint) ? '' : help.captionPart(hint);
        }

        // Before each description: how texts are read, and whether the
        // document has pictures to look at.
        function prepare(doc) {
            direct = B.textsIntact();
            pictures = hasPictures(doc);
            read = null;
        }

        // What the last description read around a field of its own of the
        // value the field takes (Region.helpsOf), or nothing: a document
        // described before the field was there.
        function helpOf(element) {
            var regions = read ? read.regions : B.list();
            for (var i = 0; i < regions.length; ++i) {
                var field = regions[i].fieldOf(element);
                if (field)
                    return regions[i].helpsOf(field);
            }
            return B.list();
        }

        B.keep(LIBRARY, B.freeze(B.record({
            library: LIBRARY,
            model: model,
            help: help,
            MAX_TEXT: MAX_TEXT,
            prepare: prepare,
            Reader: Reader,
            TextList: TextList,
            cleanText: cleanText,
            readableText: readableText,
            hintOf: hintOf,
            helpOf: helpOf,
            nameWords: nameWords,
            hasWords: hasWords,
            isBox: isBox,
            isTyped: isTyped
        })));
    })();
})(window, document);
