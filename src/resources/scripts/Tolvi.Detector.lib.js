/*
 * Describes the forms of this frame for the program: for every field of the
 * page model its kind, attributes, options and the texts a member reads
 * around it. The program adds the frame's place and address and joins the
 * frames of the page. What a member typed is never read. describe() takes
 * any document this frame can reach.
 *
 * The texts go out as words, as the analyser's dictionaries are written:
 * lower case, accents folded, blanks collapsed. Names and ids go out as
 * they stand and split into their words ("ctl00$Main$txtPrenom" also as
 * "ctl 00 main txt prenom").
 */
(function (window, document) {
    'use strict';

    var B = window.TolviBuiltins;
    if (!B || B.library !== 'TolviBuiltins')
        return;
    var model = B.kept('TolviPageModel', 'TolviPageModel');
    var notifier = B.kept('TolviNotifier', 'TolviNotifier');
    if (!model || !notifier)
        return;

    var NAME = 'Tolvi.Detector.lib.js';
    var MINIMUM_FIELDS = 2;

    // Every run evaluates the library again, in every frame. A document
    // goes on with the detector it keeps on this model (installed so that
    // the page can neither replace it nor change its members), its options
    // back to a new detector's: the engine runs the code it compiled for the
    // runs before instead of compiling the detector anew each time.
    var kept = B.kept('TolviDetector', NAME);
    if (kept && kept.model === model) {
        kept.debug = false;
        kept.minimumFieldsCountRequired = MINIMUM_FIELDS;
        B.keep('TolviDetector', kept);
        return;
    }

    var VERSION = [1, 1, 0];
    var TAG = 'TolviDetector';
    var MAX_TEXT = 200;
    var MAX_TEXTS = 10;
    var MAX_STEPS = 400;
    var MAX_ROWS_UP = 10;
    // Pixels by which a text must stand nearer one field than the other to
    // be its caption by layout alone.
    var LAYOUT_SLACK = 3;
    var MAX_ANSWER = 20;
    var NON_ASCII = /[^\u0000-\u007f]/;
    var WORD = /[0-9A-Za-z\u00c0-\u024f]/;
    var DELAY_AFTER_FOCUS = 30;
    var DELAY_BEFORE_BLURRING = 30;
    var DELAY_BEFORE_NEXT_FIELD = 60;
    var SHOW_ELEMENT = 1;
    var SHOW_TEXT = 4;
    var FILTER_ACCEPT = 1;
    var FILTER_REJECT = 2;
    var FILTER_SKIP = 3;
    var FOLLOWING = 4;
    var LIGATURES = { '\u0153': 'oe', '\u00e6': 'ae', '\u2019': "'", '\u2018': "'", '\u00b4': "'" };
    // Text under these is not something a member reads as a question.
    var SILENT_TAGS = {
        SCRIPT: 1, STYLE: 1, NOSCRIPT: 1, TEMPLATE: 1, SELECT: 1, OPTION: 1, OPTGROUP: 1,
        TEXTAREA: 1, BUTTON: 1, DATALIST: 1
    };
    // What a field's question may be written in: its table row, list item,
    // paragraph, definition list (the term before the field's definition),
    // fieldset or form, at most.
    var QUESTION_SCOPES = { TR: 1, LI: 1, P: 1, DL: 1, FIELDSET: 1, FORM: 1 };
    // Elements that run within a line of text: a caption written with them
    // reads as one.
    var INLINE_TAGS = {
        A: 1, ABBR: 1, B: 1, BDI: 1, BDO: 1, BIG: 1, CITE: 1, CODE: 1, DEL: 1, DFN: 1, EM: 1, FONT: 1, I: 1,
        INS: 1, KBD: 1, LABEL: 1, MARK: 1, NOBR: 1, Q: 1, S: 1, SAMP: 1, SMALL: 1, SPAN: 1, STRIKE: 1,
        STRONG: 1, SUB: 1, SUP: 1, TIME: 1, TT: 1, U: 1, VAR: 1
    };
    var FIELD_SELECTOR = 'input, select, textarea, button';
    // Elements that may be pictures with a name (pictureName() decides), by
    // tag, so that a document without the tag is not searched for them.
    var PICTURES = { img: 'img[alt]', i: 'i[aria-label], i[title]', svg: 'svg[aria-label], svg[title]' };

    // Set by each description: texts are read by the thousand.
    var direct = false;
    // Whether the document has pictures that may be named: only then are
    // elements and the parents of texts looked at for a name.
    var pictures = false;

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
        this.items = [];
        // Whether a label or an ARIA caption is among the texts.
        this.captioned = false;
    }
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

    // A caption drawn as a picture reads as the name it has for the reader:
    // an image's alternative text, or the aria-label or title of an icon (an
    // <i> without text, an element drawn as an image, an <svg> without a
    // title of its own, whose text is read as any other), unless it is
    // hidden from the reader.
    function pictureName(node) {
        var tag = node.tagName;
        if (tag === 'IMG')
            return '' + (node.getAttribute('alt') || '');
        var icon = tag === 'I' ? !hasText(node.textContent)
                   : tag === 'svg' ? !node.querySelector('title') : node.getAttribute('role') === 'img';
        if (!icon || node.getAttribute('aria-hidden') === 'true')
            return '';
        return '' + (node.getAttribute('aria-label') || node.getAttribute('title') || '');
    }

    function hasPictures(doc) {
        for (var tag in PICTURES) {
            if (B.hasOwn(PICTURES, tag) && doc.getElementsByTagName(tag).length && doc.querySelector(PICTURES[tag]))
                return true;
        }
        return !!doc.querySelector('[role=img][aria-label], [role=img][title]');
    }

    function isPicture(node) {
        return hasText(pictureName(node));
    }

    // What an icon holds (an emoji, the shapes of an <svg>) is drawn, not
    // read: its name says it.
    function isInPicture(text) {
        var parent = text.parentNode;
        if (!parent || parent.nodeType !== 1)
            return false;
        return isPicture(parent) || (!!parent.ownerSVGElement && isPicture(parent.ownerSVGElement));
    }

    // What a member reads of a text node or a picture.
    function textOf(node) {
        return node.nodeType === 3 ? node.nodeValue : pictureName(node);
    }

    // Letters or digits: a caption, where a lone mark ("*", "/") is none.
    function hasWords(text) {
        return !!text && (direct ? WORD.test(text) : B.test(WORD, text));
    }

    // The text a member reads in an element, without what its own controls
    // hold (option lists, buttons).
    function readableText(root) {
        var walker = root.ownerDocument.createTreeWalker(root, SHOW_ELEMENT | SHOW_TEXT, {
            acceptNode: function (node) {
                if (node.nodeType === 1)
                    return isSilent(node) ? FILTER_REJECT : pictures && isPicture(node) ? FILTER_ACCEPT : FILTER_SKIP;
                return pictures && isInPicture(node) ? FILTER_REJECT : FILTER_ACCEPT;
            }
        }, false);
        var text = '';
        while (walker.nextNode())
            text += ' ' + textOf(walker.currentNode);
        return cleanText(text);
    }

    function questionScope(element) {
        for (var node = element.parentElement; node; node = node.parentElement) {
            if (B.hasOwn(QUESTION_SCOPES, node.tagName))
                return node;
        }
        var doc = element.ownerDocument;
        return doc.body || doc.documentElement;
    }

    function isBox(type) {
        return type === 'RADIO' || type === 'CHECKBOX';
    }

    function isInside(node, ancestor) {
        return !!ancestor && ancestor !== node && ancestor.contains(node);
    }

    function isFreeLabel(element) {
        return element.tagName === 'LABEL' && !element.htmlFor && !element.control;
    }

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

    // The element whose text reads on one line with the node's: its
    // nearest ancestor that does not run within a line of text, within the
    // scope.
    function lineOf(node, scope) {
        var element = node.parentElement;
        while (element && element !== scope && B.hasOwn(INLINE_TAGS, element.tagName))
            element = element.parentElement;
        return element || scope;
    }

    // The page's fields in document order, and around each field the texts
    // that are its own.
    function Surroundings(doc) {
        this.doc = doc;
        this.fields = [];
        this.preceding = [];
        this.following = [];
        this.trailing = [];
        this.shared = [];
        this.containers = [];
        this.rows = [];
        this.labelOwners = null;
        this.last = 0;
        var elements = doc.querySelectorAll(FIELD_SELECTOR);
        for (var i = 0; i < elements.length; ++i) {
            if (model.isField(elements[i]))
                B.add(this.fields, elements[i]);
        }
    }

    // The labels without "for" that belong to a field, as [label, field]
    // pairs, found once.
    Surroundings.prototype.ownedLabels = function () {
        if (this.labelOwners)
            return this.labelOwners;
        this.labelOwners = [];
        var labels = this.doc.querySelectorAll('label');
        for (var i = 0; i < labels.length; ++i) {
            var owner = isFreeLabel(labels[i]) ? freeLabelOwner(labels[i]) : null;
            if (owner)
                B.add(this.labelOwners, [labels[i], owner]);
        }
        return this.labelOwners;
    };

    Surroundings.prototype.isOwnedLabel = function (label) {
        var owned = this.ownedLabels();
        for (var i = 0; i < owned.length; ++i) {
            if (owned[i][0] === label)
                return true;
        }
        return false;
    };

    // Its labels by "for" or around it, then those it owns as the only field
    // of their container.
    Surroundings.prototype.labelsOf = function (element) {
        var found = [];
        var labels = element.labels;
        if (labels) {
            for (var i = 0; i < labels.length; ++i)
                B.add(found, labels[i]);
        } else {
            for (var node = element.parentElement; node; node = node.parentElement) {
                if (node.tagName === 'LABEL')
                    B.add(found, node);
            }
            var byFor = element.id ? element.ownerDocument.querySelectorAll('label[for]') : [];
            for (var j = 0; j < byFor.length; ++j) {
                if (byFor[j].htmlFor === element.id)
                    B.add(found, byFor[j]);
            }
        }
        var owned = this.ownedLabels();
        for (var k = 0; k < owned.length; ++k) {
            if (owned[k][1] === element)
                B.add(found, owned[k][0]);
        }
        return found;
    };

    // Another field's label is that field's question, not this one's; what
    // the page's controls hold is not read either.
    Surroundings.prototype.isReadable = function (node, scope) {
        var parent = node.parentNode;
        if (parent && parent.nodeType === 1 && isSilent(parent))
            return false;
        for (; parent && parent !== scope; parent = parent.parentNode) {
            if (parent.tagName === 'LABEL')
                return !(parent.control || parent.htmlFor || this.isOwnedLabel(parent));
        }
        return true;
    };

    // Fields are asked about in document order: the search starts where the
    // last one was found.
    Surroundings.prototype.placeOf = function (element) {
        var count = this.fields.length;
        for (var step = 0; step < count; ++step) {
            var at = (this.last + step) % count;
            if (this.fields[at] === element) {
                this.last = at;
                return at;
            }
        }
        return -1;
    };

    Surroundings.prototype.neighbour = function (element, step) {
        var at = this.placeOf(element);
        return at < 0 ? null : this.fields[at + step] || null;
    };

    // What is known of a field, found once by find(surroundings, element).
    Surroundings.prototype.remembered = function (table, element, find) {
        var at = this.placeOf(element);
        if (at < 0)
            return find(this, element);
        if (!B.hasOwn(table, at))
            table[at] = find(this, element);
        return table[at];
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

    // Visits the texts (and pictures, where the page has any) away from the
    // element, outside it, while accept() says so. Elements count as steps
    // too where they are shown.
    Surroundings.prototype.walkTexts = function (element, scope, backwards, accept) {
        var walker = element.ownerDocument.createTreeWalker(scope, pictures ? SHOW_ELEMENT | SHOW_TEXT : SHOW_TEXT,
                                                            null, false);
        var limit = pictures ? 2 * MAX_STEPS : MAX_STEPS;
        walker.currentNode = element;
        var moved = backwards ? walker.previousNode() : pastSubtree(walker);
        for (var steps = 0; steps < limit && moved; ++steps) {
            var node = walker.currentNode;
            var readable = node.nodeType === 3 ? !(pictures && isInPicture(node)) : isPicture(node);
            if (readable && !accept(node))
                return;
            moved = backwards ? walker.previousNode() : walker.nextNode();
        }
    };

    // The text written beside a field as a member reads it: the whole of
    // the cell, label or line that holds the nearest text, gathered text
    // node by text node walking away from the field ("Adresse <span>*</span>"
    // is "Adresse *", "J'accepte le <a>règlement</a> du jeu" one text). On
    // the field's own line only that line's texts count.
    function Caption(field, scope, surroundings, backwards) {
        this.field = field;
        this.scope = scope;
        this.surroundings = surroundings;
        this.backwards = backwards;
        this.line = null;
        this.sharesLine = false;
        this.nodes = [];
        this.text = '';
    }

    // Whether the node holds a text a member reads as a caption here.
    Caption.prototype.accepts = function (node) {
        return hasText(textOf(node)) && this.surroundings.isReadable(node, this.scope);
    };

    // Takes the next text node of the walk; false when the caption ended
    // before it.
    Caption.prototype.take = function (node) {
        return !this.accepts(node) || this.add(node);
    };

    // Adds a text the caption accepts; false when the caption ended before
    // it.
    Caption.prototype.add = function (node) {
        var text = textOf(node);
        if (!this.line) {
            this.line = lineOf(node, this.scope);
            this.sharesLine = this.line.contains(this.field);
        } else if (this.sharesLine ? lineOf(node, this.scope) !== this.line : !this.line.contains(node)) {
            return false;
        }
        B.add(this.nodes, node);
        this.text = this.backwards ? text + ' ' + this.text : this.text + ' ' + text;
        return true;
    };

    Caption.prototype.holds = function (node) {
        return B.indexIn(this.nodes, node) >= 0;
    };

    function hasOwnCaption(element, surroundings) {
        return !!(surroundings.labelsOf(element).length || element.getAttribute('aria-label')
                  || element.getAttribute('aria-labelledby'));
    }

    // A radio button or a box without a label of its own reads the text
    // right after it, up to the next field: "( ) Madame ( ) Monsieur".
    Surroundings.prototype.followingCaption = function (box) {
        return this.remembered(this.following, box, findFollowingCaption);
    };

    function findFollowingCaption(surroundings, box) {
        var scope = questionScope(box);
        var caption = new Caption(box, scope, surroundings, false);
        if (hasOwnCaption(box, surroundings))
            return caption;
        var next = surroundings.neighbour(box, 1);
        surroundings.walkTexts(box, scope, false, function (node) {
            return !(next && (next.compareDocumentPosition(node) & FOLLOWING)) && caption.take(node);
        });
        return caption;
    }

    // The child of the container that holds the node (or the node itself).
    function childWithin(container, node) {
        while (node.parentNode !== container)
            node = node.parentNode;
        return node;
    }

    function rectOf(node) {
        if (node.nodeType === 1)
            return node.getBoundingClientRect();
        var range = node.ownerDocument.createRange();
        range.selectNodeContents(node);
        return range.getBoundingClientRect();
    }

    // How far apart two boxes are laid out, across and down.
    function gap(a, b) {
        return B.max(0, b.left - a.right, a.left - b.right) + B.max(0, b.top - a.bottom, a.top - b.bottom);
    }

    function sideBySide(a, b) {
        return a.top < b.bottom && b.top < a.bottom;
    }

    // Where a text is laid out: the box of the element it is all of (a
    // cheaper measure than a range's, and never a smaller one).
    function textBox(node) {
        var parent = node.parentNode;
        if (node.nodeType === 3 && parent && parent.nodeType === 1 && !node.previousSibling && !node.nextSibling)
            return parent.getBoundingClientRect();
        return rectOf(node);
    }

    // Whether a text is laid out where a member reads it before the field
    // (its box): above it, or on its line to its left.
    function shownBefore(node, box) {
        var text = textBox(node);
        return text.bottom <= box.top + LAYOUT_SLACK
               || (sideBySide(text, box) && text.right <= box.left + LAYOUT_SLACK);
    }

    // Whether it is laid out where a member reads it after the field: under
    // it, or on its line to its right.
    function shownAfter(node, box) {
        var text = textBox(node);
        return text.top >= box.bottom - LAYOUT_SLACK
               || (sideBySide(text, box) && text.left >= box.right - LAYOUT_SLACK);
    }

    // The smallest element that holds both fields.
    function commonContainer(first, second) {
        var container = first.parentNode;
        while (container && !container.contains(second))
            container = container.parentNode;
        return container;
    }

    // Whether the container's fields are each followed by their caption
    // rather than preceded by it: text after its last field, none before its
    // first.
    Surroundings.prototype.captionsFollow = function (container) {
        for (var i = 0; i < this.containers.length; ++i) {
            if (this.containers[i][0] === container)
                return this.containers[i][1];
        }
        var first = null;
        var last = null;
        for (var j = 0; j < this.fields.length; ++j) {
            var field = this.fields[j];
            if (model.fieldType(field) !== 'SUBMIT' && container.contains(field)) {
                first = first || field;
                last = field;
            }
        }
        var surroundings = this;
        var wordsAround = function (from, backwards) {
            var found = false;
            surroundings.walkTexts(from, container, backwards, function (node) {
                found = hasWords(textOf(node)) && surroundings.isReadable(node, container);
                return !found;
            });
            return found;
        };
        var follow = !!last && wordsAround(last, false) && !wordsAround(first, true);
        B.add(this.containers, [container, follow]);
        return follow;
    };

    // Whether a text laid out between two fields is the caption or the help
    // of the first rather than the caption of the second: the text shares a
    // block of its own with one of them; else, in one container, it stands
    // on the line of one of them only, or nearer to one of them; else the
    // container's habit decides.
    Surroundings.prototype.belongsToPrevious = function (node, previous, element) {
        var container = commonContainer(previous, element);
        if (!container)
            return false;
        var group = childWithin(container, node);
        var before = childWithin(container, previous);
        var after = childWithin(container, element);
        if (group === before || group === after)
            return group === before;
        var place = rectOf(group);
        var first = rectOf(before);
        var second = rectOf(after);
        var besideFirst = sideBySide(place, first);
        if (besideFirst !== sideBySide(place, second))
            return besideFirst;
        var toPrevious = gap(place, first);
        var toNext = gap(place, second);
        if (toPrevious + LAYOUT_SLACK < toNext || toNext + LAYOUT_SLACK < toPrevious)
            return toPrevious < toNext;
        return this.captionsFollow(container);
    };

    // The text right after a field that is its own, up to the next field
    // (help written under it, or its caption where captions follow their
    // fields).
    Surroundings.prototype.trailingCaption = function (element) {
        return this.remembered(this.trailing, element, findTrailingCaption);
    };

    function findTrailingCaption(surroundings, element) {
        var scope = questionScope(element);
        var caption = new Caption(element, scope, surroundings, false);
        var next = surroundings.neighbour(element, 1);
        surroundings.walkTexts(element, scope, false, function (node) {
            if (next && ((next.compareDocumentPosition(node) & FOLLOWING) || isInside(node, next)))
                return false;
            if (!caption.accepts(node))
                return true;
            return !(next && !surroundings.belongsToPrevious(node, element, next)) && caption.add(node);
        });
        return caption;
    }

    // The closest text before the element within its question's scope that
    // belongs to no field before it, whole.
    Surroundings.prototype.precedingText = function (element) {
        return this.remembered(this.preceding, element, findPrecedingText);
    };

    function findPrecedingText(surroundings, element) {
        // A field's own label is its caption wherever it is laid out.
        var shownFirst = isBox(model.fieldType(element)) || hasOwnCaption(element, surroundings)
                         ? '' : captionShownBefore(surroundings, element);
        if (hasWords(shownFirst))
            return shownFirst;
        var previous = surroundings.neighbour(element, -1);
        var scope = questionScope(element);
        var box = previous && isBox(model.fieldType(previous));
        var previousCaption = box ? surroundings.followingCaption(previous) : null;
        // Texts after a field outside this scope are all this one's.
        var contested = !box && previous && scope.contains(previous);
        var caption = new Caption(element, scope, surroundings, true);
        var place = null;
        surroundings.walkTexts(element, scope, true, function (text) {
            if (previous && ((previousCaption && previousCaption.holds(text)) || isInside(text, previous)
                             || (text.compareDocumentPosition(previous) & FOLLOWING)))
                return false;
            if (!caption.accepts(text))
                return true;
            // Help written before its field but laid out under it is not
            // its caption.
            place = place || element.getBoundingClientRect();
            if (shownAfter(text, place))
                return true;
            return !(contested && surroundings.belongsToPrevious(text, previous, element)) && caption.add(text);
        });
        return caption.text;
    }

    // A caption written after its field but laid out before it (a group
    // shown in reverse or in another order): those of the field's own texts
    // after it that a member reads first.
    function captionShownBefore(surroundings, element) {
        var box = element.getBoundingClientRect();
        if (!firstTextShownBefore(surroundings, element, box))
            return '';
        var after = surroundings.trailingCaption(element);
        var text = '';
        for (var i = 0; i < after.nodes.length; ++i) {
            if (shownBefore(after.nodes[i], box))
                text += ' ' + textOf(after.nodes[i]);
        }
        return text;
    }

    // Whether the first words after the field are laid out before it: the
    // caption that a group shown in another order puts first comes right
    // after its field. Most fields have none, and are spared the reading of
    // the texts after them.
    function firstTextShownBefore(surroundings, element, box) {
        var shown = false;
        surroundings.walkTexts(element, questionScope(element), false, function (node) {
            if (!hasWords(textOf(node)))
                return true;
            shown = shownBefore(node, box);
            return false;
        });
        return shown;
    }

    // A field in a table row without any caption reads the nearest cell
    // with text above it in its column (captions or column heads in the row
    // above), unless a field stands between.
    Surroundings.prototype.captionAbove = function (element) {
        var cell = element.parentElement;
        while (cell && cell.tagName !== 'TD' && cell.tagName !== 'TH' && cell.tagName !== 'FORM')
            cell = cell.parentElement;
        var row = cell && cell.tagName !== 'FORM' ? cell.parentElement : null;
        if (!row || row.tagName !== 'TR' || this.rowHasWords(row))
            return '';
        var table = row.parentElement;
        while (table && table.tagName !== 'TABLE')
            table = table.parentElement;
        if (!table)
            return '';
        var place = cell.getBoundingClientRect();
        var middle = (place.left + place.right) / 2;
        for (var index = row.rowIndex - 1; index >= 0 && index >= row.rowIndex - MAX_ROWS_UP; --index) {
            var above = cellAt(table.rows[index], middle);
            if (!above)
                continue;
            if (holdsField(above))
                return '';
            var text = readableText(above);
            if (hasWords(text))
                return text;
        }
        return '';
    };

    Surroundings.prototype.rowHasWords = function (row) {
        for (var i = 0; i < this.rows.length; ++i) {
            if (this.rows[i][0] === row)
                return this.rows[i][1];
        }
        var words = hasWords(readableText(row));
        B.add(this.rows, [row, words]);
        return words;
    };

    function holdsField(element) {
        var candidates = element.querySelectorAll(FIELD_SELECTOR);
        for (var i = 0; i < candidates.length; ++i) {
            if (model.isField(candidates[i]))
                return true;
        }
        return false;
    }

    function cellAt(row, x) {
        var cells = row.cells;
        for (var i = 0; i < cells.length; ++i) {
            var rect = cells[i].getBoundingClientRect();
            if (rect.left <= x && x < rect.right)
                return cells[i];
        }
        return null;
    }

    // The caption of a field, whether its own or the one it reads where it
    // stands.
    Surroundings.prototype.captionOf = function (element) {
        var labels = this.labelsOf(element);
        if (labels.length)
            return readableText(labels[0]);
        var own = cleanText(element.getAttribute('aria-label'));
        if (own)
            return own;
        var before = this.precedingText(element);
        return hasWords(before) ? before : this.captionAbove(element) || this.sharedCaption(element);
    };

    // One caption over several boxes on one line ("Code postal / Ville",
    // "jj / mm / aaaa"): a box without a caption of its own, right after
    // another with nothing worded between them, reads the caption of the
    // first.
    Surroundings.prototype.sharedCaption = function (element) {
        return this.remembered(this.shared, element, findSharedCaption);
    };

    function isTyped(type) {
        return type === 'TEXT' || type === 'SELECT';
    }

    function findSharedCaption(surroundings, element) {
        var previous = surroundings.neighbour(element, -1);
        if (!previous || !isTyped(model.fieldType(element)) || !isTyped(model.fieldType(previous)))
            return '';
        var scope = questionScope(element);
        if (lineOf(previous, scope) !== lineOf(element, scope)
            || !sideBySide(previous.getBoundingClientRect(), element.getBoundingClientRect())
            || hasWords(surroundings.trailingCaption(previous).text))
            return '';
        return surroundings.captionOf(previous);
    }

    // The caption a field without one of its own (a text box or a list)
    // reads where it stands:
    // the text after it where it is its own, the cell above it, or the
    // caption it shares with the boxes before it, read with the box's own
    // hint as one caption (the box "mm" under "Date de naissance" asks for
    // the month of birth).
    function positionalCaption(element, surroundings) {
        var after = surroundings.trailingCaption(element).text;
        if (hasWords(after))
            return after;
        var above = surroundings.captionAbove(element);
        if (above)
            return above;
        var shared = surroundings.sharedCaption(element);
        var hint = element.getAttribute('placeholder');
        return shared && hasWords(hint) ? shared + ' ' + hint : shared;
    }

    function associatedTexts(element, type, surroundings) {
        var texts = new TextList();
        var labels = surroundings.labelsOf(element);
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
        texts.add(element.getAttribute('placeholder'));
        texts.add(element.getAttribute('title'));
        if (isBox(type))
            texts.add(surroundings.followingCaption(element).text);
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

    // The text a box shows as its own: its labels, or the text after it.
    function boxText(element, surroundings) {
        var labels = surroundings.labelsOf(element);
        if (labels.length)
            return readableText(labels[0]);
        return cleanText(surroundings.followingCaption(element).text);
    }

    // "Mme", "Monsieur": an answer among others, not a question of its own.
    function isAnswerBox(element, type, surroundings) {
        if (!element || model.fieldType(element) !== type)
            return false;
        var text = boxText(element, surroundings);
        return text.length <= MAX_ANSWER && B.split(text, ' ').length <= 2;
    }

    // The first of the boxes of its kind that follow one another with
    // nothing but their own short texts between them (boxes named apart,
    // such as "Mme" and "M." as two check boxes), or null.
    function firstOfAnswers(element, type, surroundings) {
        if (!isAnswerBox(element, type, surroundings))
            return null;
        var first = element;
        var previous = surroundings.neighbour(first, -1);
        while (isAnswerBox(previous, type, surroundings) && !surroundings.precedingText(first)) {
            first = previous;
            previous = surroundings.neighbour(first, -1);
        }
        var next = surroundings.neighbour(element, 1);
        var alone = first === element
                    && !(isAnswerBox(next, type, surroundings) && !surroundings.precedingText(next));
        return alone ? null : first;
    }

    // The question a group of boxes or radio buttons answers: its legend, or
    // the text before its first member.
    function groupQuestion(element, fields, type, surroundings) {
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
            first = firstOfAnswers(element, type, surroundings);
        if (!first)
            return '';
        return legendOf(element) || surroundings.precedingText(first);
    }

    function optionValues(element, type) {
        var values = B.createDictionary();
        var count = 0;
        if (type === 'SELECT') {
            var options = element.options;
            for (var i = 0; i < options.length; ++i) {
                var key = '' + options[i].value;
                if (key !== '' && !B.hasOwn(values, key)) {
                    // The engine gives an option's text with its blanks
                    // collapsed already.
                    var text = '' + options[i].text;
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

    function describeField(element, index, fields, seen, surroundings) {
        var type = model.fieldType(element);
        var options = optionValues(element, type);
        var associated = associatedTexts(element, type, surroundings);
        var probable = new TextList();
        var name = nameWords(element.name);
        var id = nameWords(element.id);
        probable.addName(element.name, name);
        // An id that says what the name says adds nothing.
        if (id !== name)
            probable.addName(element.id, id);
        probable.add(groupQuestion(element, fields, type, surroundings));
        var before = surroundings.precedingText(element);
        if (!associated.has(before))
            probable.add(before);
        if (!associated.captioned && isTyped(type) && !hasWords(before))
            probable.add(positionalCaption(element, surroundings));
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

    function describeForm(entry, index, minimumFields, seen, surroundings) {
        var fields = [];
        var fillable = 0;
        for (var i = 0; i < entry.fields.length; ++i) {
            var field = describeField(entry.fields[i], i, entry.fields, seen[i], surroundings);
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
        var fields = [];
        for (var i = 0; i < entries.length; ++i) {
            for (var j = 0; j < entries[i].fields.length; ++j)
                B.add(fields, entries[i].fields[j]);
        }
        var seen = model.visibilityChecker(win).all(fields);
        var byForm = [];
        var at = 0;
        for (var k = 0; k < entries.length; ++k) {
            byForm[k] = [];
            for (var m = 0; m < entries[k].fields.length; ++m)
                byForm[k][m] = seen[at++];
        }
        return byForm;
    }

    // The frame as the program reads it; the program sets its index and
    // address.
    function describe(doc, minimumFields) {
        direct = B.textsIntact();
        pictures = hasPictures(doc);
        var entries = model.forms(doc);
        var seen = whatIsSeen(entries, doc.defaultView);
        var surroundings = new Surroundings(doc);
        var forms = [];
        var usable = 0;
        for (var i = 0; i < entries.length; ++i) {
            var form = describeForm(entries[i], i, minimumFields, seen[i], surroundings);
            if (!form.is_skippable)
                ++usable;
            B.add(forms, form);
        }
        return { forms_count: forms.length, forms: forms, is_skippable: usable === 0 };
    }

    // A later run of the document goes on with the detector: only its
    // options change, its other members stay as they are and it takes none
    // of the page's.
    var detector = { debug: false, minimumFieldsCountRequired: MINIMUM_FIELDS };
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
        // Detection leaves nothing running behind it.
        stop: function () {}
    };
    for (var member in members) {
        if (B.hasOwn(members, member))
            B.defineProperty(detector, member, { value: members[member], enumerable: true });
    }
    B.preventExtensions(detector);

    B.keep('TolviDetector', detector);
})(window, document);
