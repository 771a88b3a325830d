/*
 * The page model that the detector, the autofill and the forms checker share,
 * so that a form or a field has one number everywhere: the forms of a
 * document in document order, then one more form for the fields that belong
 * to none (present only when there are such fields); in each form its fields
 * in document order, hidden inputs excepted. An index is a position, whether
 * or not the field will be filled.
 *
 * Also here: the kind of a field, whether a member could see it (and what
 * shows of the texts around it), and calls of the program's window objects
 * that never throw into the page. Everything the engine provides is taken
 * from TolviBuiltins.
 */
(function (window, document) {
    'use strict';

    var B = window.TolviBuiltins;
    if (!B || B.library !== 'TolviBuiltins')
        return;

    // Every run evaluates the libraries again, in every frame. A document
    // goes on with the model it keeps (frozen, and installed so that the
    // page can neither change nor replace it), so that the engine runs the
    // code it compiled for the runs before instead of compiling the model
    // anew each time.
    var LIBRARY = 'TolviPageModel';
    if (B.kept(LIBRARY, LIBRARY))
        return;

    var FIELD_SELECTOR = 'input, select, textarea, button';
    var TEXT_INPUTS = dictionary(['text', 'email', 'tel', 'number', 'password', 'search', 'url', 'date',
                                  'datetime-local', 'month', 'week', 'time']);
    // Boxes whose overflow the engine never clips (nor measures: an inline
    // box is 0 pixels across inside).
    var UNCLIPPED_DISPLAYS = dictionary(['inline', 'contents', 'table-row', 'table-row-group', 'table-header-group',
                                         'table-footer-group', 'table-column', 'table-column-group']);
    // Overflows a member scrolls through.
    var SCROLLING = dictionary(['auto', 'scroll', 'overlay']);
    // Elements that paint all their box, whatever their background.
    var PAINTED_TAGS = dictionary(['IMG', 'VIDEO', 'CANVAS', 'IFRAME', 'OBJECT', 'EMBED', 'INPUT', 'SELECT', 'TEXTAREA',
                                   'BUTTON']);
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

    // Boxes are { left, top, right, bottom } in the window's coordinates;
    // null stands for no bound at all.
    function cut(box, bound) {
        if (!bound)
            return box;
        if (!box)
            return bound;
        return {
            left: box.left > bound.left ? box.left : bound.left,
            top: box.top > bound.top ? box.top : bound.top,
            right: box.right < bound.right ? box.right : bound.right,
            bottom: box.bottom < bound.bottom ? box.bottom : bound.bottom
        };
    }

    // A length of a computed style: pixels, or a percentage of size.
    function length(text, size) {
        var value = B.parseFloat(text);
        if (value !== value)
            return null;
        return B.test(/%$/, text) ? value * size / 100 : value;
    }

    function boxOf(rect, left, top, right, bottom) {
        return { left: rect.left + left, top: rect.top + top, right: rect.left + right, bottom: rect.top + bottom };
    }

    function argumentsOf(text) {
        return B.split(B.trim(B.replace(text, /^[^(]*\(|\)[^)]*$/g, '')), /\s*,\s*|\s+/);
    }

    // What "clip: rect(top, right, bottom, left)" leaves of the element's
    // border box ("auto" is the box's own edge).
    function clipRect(value, rect) {
        var edges = argumentsOf(value);
        if (edges.length !== 4)
            return null;
        var auto = [0, rect.width, rect.height, 0];
        var at = [];
        for (var i = 0; i < 4; ++i) {
            var edge = edges[i] === 'auto' ? auto[i] : length(edges[i], 0);
            if (edge === null)
                return null;
            at[i] = edge;
        }
        return boxOf(rect, at[3], at[0], at[1], at[2]);
    }

    // The bounds of a basic shape of "clip-path" in the border box: inset()
    // as margins, circle() and ellipse() by their radii, polygon() by its
    // points. Anything else (a reference to an SVG path) is not measured.
    function clipPathBox(value, rect) {
        var words = argumentsOf(B.replace(value, /\s+round\s.*$|\s+at\s[^)]*/g, ''));
        var shape = B.slice(value, 0, 4);
        var w = rect.width;
        var h = rect.height;
        if (shape === 'inse') {
            // One to four sides, as margins are written.
            var sides = [];
            for (var i = 0; i < 4; ++i) {
                sides[i] = length(words[i] || words[i < 2 ? 0 : i - 2] || words[0], i % 2 ? w : h);
                if (sides[i] === null)
                    return null;
            }
            return boxOf(rect, sides[3], sides[0], w - sides[1], h - sides[2]);
        }
        if (shape === 'circ' || shape === 'elli') {
            var rx = length(words[0], w);
            var ry = shape === 'circ' ? rx : length(words[1], h);
            if (rx === null || ry === null)
                return null;
            return boxOf(rect, w / 2 - rx, h / 2 - ry, w / 2 + rx, h / 2 + ry);
        }
        if (shape !== 'poly')
            return null;
        var box = null;
        var first = words[0] === 'evenodd' || words[0] === 'nonzero' ? 1 : 0;
        for (var j = first; j + 1 < words.length; j += 2) {
            var x = length(words[j], w);
            var y = length(words[j + 1], h);
            if (x !== null && y !== null)
                box = box ? { left: x < box.left ? x : box.left, top: y < box.top ? y : box.top,
                              right: x > box.right ? x : box.right, bottom: y > box.bottom ? y : box.bottom }
                          : { left: x, top: y, right: x, bottom: y };
        }
        return box ? boxOf(rect, box.left, box.top, box.right, box.bottom) : null;
    }

    // What an element's overflow lets its content show, along one axis:
    // "hidden" its padding box, a scrolling box all it scrolls over (nothing
    // when the box itself is less than 2 pixels across).
    function overflowSpan(overflow, start, inner, scroll, scrolled) {
        if (overflow === 'visible')
            return null;
        if (overflow === 'hidden' || overflow === 'clip' || inner < 2)
            return [start, start + inner];
        return [start - scrolled, start - scrolled + (scroll > inner ? scroll : inner)];
    }

    // The size of the window that shows the document, scroll bars left out
    // (in quirks mode the body stands for the window).
    function viewportOf(win) {
        var doc = win.document;
        var view = doc.compatMode === 'BackCompat' ? doc.body : doc.documentElement;
        return view ? { width: view.clientWidth, height: view.clientHeight }
                    : { width: win.innerWidth, height: win.innerHeight };
    }

    // Another document's window (the test bench describes frames from the
    // main one) is asked directly.
    function styleReader(win) {
        return win === window ? B.getComputedStyle : function (node, pseudo) {
            return win.getComputedStyle(node, pseudo);
        };
    }

    // What shows of an element once every ancestor that clips has cut it:
    // its link (below), with the part seen in the window's coordinates, or
    // null when that is less than 2 pixels each way or something above it
    // is hidden. Fields come in document order and share most of their
    // ancestors: the ancestors of the last element asked about are kept,
    // each with what it leaves its content, and each is measured once for
    // the whole form.
    function clipping(win, computedStyle) {
        var doc = win.document;
        var chain = [];
        var root = null;
        // Whether the document has columns at all, and what each table's
        // are.
        var columned = null;
        var tables = [];

        // The page as a whole: content to the left of and above it never
        // shows.
        function top() {
            if (root)
                return root;
            var page = { left: -win.pageXOffset, top: -win.pageYOffset, right: Infinity, bottom: Infinity };
            root = {
                node: null, hidden: false, fixed: false, pinned: false, shows: page, content: page, shapes: null,
                rect: null, style: null, window: null, edges: null, scrollers: [], inner: []
            };
            root.positioned = root;
            return root;
        }

        // Out of the flow, nothing beyond the farther of the window's and the
        // document's right and bottom edges is reached.
        function measurePage() {
            var view = doc.documentElement;
            var size = viewportOf(win);
            var edges = view ? view.getBoundingClientRect() : { right: 0, bottom: 0 };
            var right = size.width + root.shows.left;
            var bottom = size.height + root.shows.top;
            root.window = { left: 0, top: 0, right: size.width, bottom: size.height };
            root.edges = {
                right: edges.right > right ? edges.right : right,
                bottom: edges.bottom > bottom ? edges.bottom : bottom
            };
        }

        function windowBox() {
            if (!root.edges)
                measurePage();
            return root.window;
        }

        function linkOf(node) {
            for (var i = 0; i < chain.length; ++i) {
                if (chain[i].node === node)
                    return i;
            }
            return -1;
        }

        function rectOf(link) {
            if (!link.rect)
                link.rect = link.node.getBoundingClientRect();
            return link.rect;
        }

        // Whether a box out of the flow was placed beyond where a member can
        // scroll to: beyond the window when it is fixed there, else beyond
        // the page and the box it is placed against.
        function isOutOfReach(link, anchor) {
            if (!root.edges)
                measurePage();
            var edges = link.fixed ? root.window : root.edges;
            var right = edges.right;
            var bottom = edges.bottom;
            if (!link.fixed && anchor.node) {
                var box = rectOf(anchor);
                right = box.right > right ? box.right : right;
                bottom = box.bottom > bottom ? box.bottom : bottom;
            }
            var rect = rectOf(link);
            return rect.left >= right || rect.top >= bottom;
        }

        // The element's own clip and clip path, or null.
        function ownShape(link, outside, path) {
            var shape = null;
            var clip = outside ? link.style.clip : 'auto';
            if (clip && clip !== 'auto')
                shape = clipRect(clip, rectOf(link));
            if (path && path !== 'none')
                shape = cut(shape, clipPathBox(path, rectOf(link)));
            return shape;
        }

        // What the element leaves its content of the page, measured when
        // its content is asked about.
        function contentOf(link) {
            if (link.content === undefined)
                link.content = cut(link.shows, overflowBox(link));
            return link.content;
        }

        // The shorthand is "visible" only when both are.
        function overflowOf(link) {
            if (link.overflow === undefined)
                link.overflow = link.style.overflow;
            return link.overflow;
        }

        // The boxes that scroll the element's content, innermost first.
        function scrollersOf(link) {
            if (link.inner)
                return link.inner;
            var style = link.style;
            var scrolls = !!style && overflowOf(link) !== 'visible' && !isWindowBox(link.node)
                          && (SCROLLING[style.overflowX] === true || SCROLLING[style.overflowY] === true);
            link.inner = link.scrollers;
            if (scrolls) {
                link.inner = [link];
                for (var i = 0; i < link.scrollers.length; ++i)
                    B.add(link.inner, link.scrollers[i]);
            }
            return link.inner;
        }

        // The overflow of the root and of the body is the window's.
        function isWindowBox(node) {
            return node === doc.documentElement || node === doc.body;
        }

        // What the element's overflow leaves its content of its box.
        function overflowBox(link) {
            var style = link.style;
            var node = link.node;
            if (overflowOf(link) === 'visible' || isWindowBox(node) || UNCLIPPED_DISPLAYS[style.display] === true)
                return null;
            var x = style.overflowX;
            var y = style.overflowY;
            var box = rectOf(link);
            var across = overflowSpan(x, box.left + node.clientLeft, node.clientWidth, node.scrollWidth,
                                      node.scrollLeft);
            var down = overflowSpan(y, box.top + node.clientTop, node.clientHeight, node.scrollHeight,
                                    node.scrollTop);
            return {
                left: across ? across[0] : -Infinity, right: across ? across[1] : Infinity,
                top: down ? down[0] : -Infinity, bottom: down ? down[1] : Infinity
            };
        }

        // The engine paints the cells of a column that "visibility: collapse"
        // takes out of its table (a cell's style does not come from its
        // column), where other browsers show nothing: the page meant them
        // gone. Per table, whether each column is collapsed, or null when
        // none is.
        function collapsedColumns(table) {
            for (var i = 0; i < tables.length; ++i) {
                if (tables[i].table === table)
                    return tables[i].columns;
            }
            var columns = [];
            var collapsed = false;
            var groups = table.children;
            for (var j = 0; j < groups.length; ++j) {
                var group = groups[j];
                if (group.tagName !== 'COLGROUP' && group.tagName !== 'COL')
                    continue;
                var cols = group.tagName === 'COL' || !group.children.length ? [group] : group.children;
                for (var k = 0; k < cols.length; ++k) {
                    var shut = computedStyle(cols[k]).visibility === 'collapse';
                    collapsed = collapsed || shut;
                    for (var span = cols[k].span || 1; span > 0; --span)
                        B.add(columns, shut);
                }
            }
            B.add(tables, { table: table, columns: collapsed ? columns : null });
            return collapsed ? columns : null;
        }

        function isInCollapsedColumn(cell) {
            if (columned === null)
                columned = !!(doc.getElementsByTagName('col').length || doc.getElementsByTagName('colgroup').length);
            if (!columned)
                return false;
            var row = cell.parentElement;
            var table = row && row.parentElement;
            if (table && table.tagName !== 'TABLE')
                table = table.parentElement;
            var columns = table && table.tagName === 'TABLE' ? collapsedColumns(table) : null;
            if (!columns)
                return false;
            var first = 0;
            for (var previous = cell.previousElementSibling; previous; previous = previous.previousElementSibling)
                first += previous.colSpan || 1;
            for (var column = first; column < first + (cell.colSpan || 1); ++column) {
                if (columns[column] !== true)
                    return false;
            }
            return true;
        }

        // One element's link, made from its parent's: what shows of its own
        // box, what it leaves its content, and the boxes that scroll it.
        // Content taken out of the flow escapes the overflow of the boxes
        // between it and the box it is placed against (all of them when
        // fixed), never a clip or a clip path.
        function linkFor(node, parent) {
            var link = {
                node: node, hidden: true, rect: null, style: null, fixed: parent.fixed, pinned: parent.pinned,
                shapes: null, shows: null,
                content: undefined, positioned: parent.positioned, overflow: undefined, scrollers: null, inner: null
            };
            // An element not displayed has no box: seenPart() finds it out
            // first, from the element's own boxes.
            var style = parent.hidden ? null : computedStyle(node);
            if (!style || B.parseFloat(style.opacity) === 0
                || ((node.tagName === 'TD' || node.tagName === 'TH') && isInCollapsedColumn(node)))
                return link;
            link.style = style;
            var position = style.position;
            var path = style.webkitClipPath || style.clipPath;
            if (position !== 'static' || path !== 'none')
                return placedLink(link, parent, position, path);
            link.hidden = false;
            link.shapes = parent.shapes;
            link.shows = parent.content === undefined ? contentOf(parent) : parent.content;
            link.scrollers = scrollersOf(parent);
            return link;
        }

        // The link of an element placed by the page, or cut by a clip path.
        // A fixed box shows only in the window.
        function placedLink(link, parent, position, path) {
            var outside = position === 'absolute' || position === 'fixed';
            var anchor = parent.positioned;
            link.fixed = position === 'fixed' || parent.fixed;
            link.pinned = link.fixed || position === 'sticky' || parent.pinned;
            if (outside && isOutOfReach(link, anchor))
                return link;
            var shape = ownShape(link, outside, path);
            var shows = position === 'fixed' ? cut(parent.shapes, windowBox())
                        : position === 'absolute' ? cut(contentOf(anchor), parent.shapes) : contentOf(parent);
            link.hidden = false;
            link.shapes = shape ? cut(parent.shapes, shape) : parent.shapes;
            link.shows = shape ? cut(shows, shape) : shows;
            link.positioned = outside || position === 'relative' || position === 'sticky' ? link : anchor;
            link.scrollers = position === 'fixed' ? [] : scrollersOf(position === 'absolute' ? anchor : parent);
            return link;
        }

        // The element's link, with the links of its ancestors that the last
        // chain does not hold yet.
        function linkOfElement(element) {
            var walked = [];
            var known = -1;
            for (var node = element; node && node.nodeType === 1 && known < 0; node = node.parentElement) {
                known = linkOf(node);
                if (known < 0)
                    B.add(walked, node);
            }
            var links = [];
            var parent = known >= 0 ? chain[known] : top();
            for (var i = walked.length - 1; i >= 0; --i) {
                parent = linkFor(walked[i], parent);
                links[i] = parent;
            }
            for (var k = known; k >= 0 && k < chain.length; ++k)
                B.add(links, chain[k]);
            chain = links;
            return chain[0];
        }

        return function seenPart(element) {
            if (!element.getClientRects().length)
                return null;
            var link = linkOfElement(element);
            if (link.hidden || link.style.visibility !== 'visible')
                return null;
            var rect = rectOf(link);
            var seen = cut(rect, link.shows);
            if (seen.right - seen.left < 2 || seen.bottom - seen.top < 2)
                return null;
            // Where it shows, from the element's own corner: the element
            // moves when the probe scrolls.
            return {
                node: element, fixed: link.fixed, pinned: link.pinned, scrollers: link.scrollers, rect: rect,
                left: seen.left - rect.left, top: seen.top - rect.top,
                width: seen.right - seen.left, height: seen.bottom - seen.top
            };
        };
    }

    // Where in what shows of an element the engine is asked what lies on
    // top: the middle, then towards each corner (a field partly covered
    // shows elsewhere).
    var PROBE_POINTS = [[0.5, 0.5], [0.25, 0.25], [0.75, 0.25], [0.25, 0.75], [0.75, 0.75]];
    // What shows through a paint less opaque than this.
    var OPAQUE = 0.5;
    var GENERATED_BOXES = ['::before', '::after'];

    function colourAlpha(colour) {
        if (B.test(/^rgba\(/, colour))
            return B.parseFloat(B.replace(colour, /^.*,|\)\s*$/g, ''));
        return B.test(/^rgb\(/, colour) ? 1 : 0;
    }

    function isInside(x, y, box) {
        return x >= box.left && x < box.right && y >= box.top && y < box.bottom;
    }

    function labelsOf(field) {
        if (field.labels)
            return field.labels;
        var labels = [];
        for (var node = field.parentElement; node; node = node.parentElement) {
            if (node.tagName === 'LABEL')
                B.add(labels, node);
        }
        return labels;
    }

    // Whether an element the engine finds on top is the field's own: the
    // element asked about, the field, what they hold, or a label of the
    // field (a caption floating over its box).
    function isOwn(hit, node, field) {
        if (node.contains(hit) || field.contains(hit))
            return true;
        var labels = labelsOf(field);
        for (var i = 0; i < labels.length; ++i) {
            if (labels[i].contains(hit))
                return true;
        }
        return false;
    }

    // Asks the engine, at points of what shows of an element, what a member
    // sees there. A point out of the window (or out of what a box that
    // scrolls shows) is brought in by scrolling those boxes and the window,
    // as a member would; putBack() returns each where it was before the
    // script ends, so that nothing is painted meanwhile.
    function paintProbe(win, computedStyle) {
        var doc = win.document;
        var builtins = win.TolviBuiltins;
        var own = builtins && builtins.library === 'TolviBuiltins' && builtins.quietScroll ? builtins : null;
        var scrolled = [];
        var boxesMoved = false;
        // Where the window was, and is.
        var originLeft = win.pageXOffset;
        var originTop = win.pageYOffset;
        var windowLeft = originLeft;
        var windowTop = originTop;
        var viewport = null;
        // The point placeOf() found, in the window's coordinates.
        var atX = 0;
        var atY = 0;

        function scrollWindow(left, top) {
            if (own)
                own.scrollTo(left, top);
            else
                win.scrollTo(left, top);
        }

        // Remembers where a target was before its first scroll.
        function remember(target, left, top) {
            for (var i = 0; i < scrolled.length; ++i) {
                if (scrolled[i].target === target)
                    return;
            }
            B.add(scrolled, { target: target, left: left, top: top });
        }

        // How far to scroll along one axis so that a point at "at" from the
        // start of a span "size" long comes in, a quarter of the span from
        // its start (fields come in reading order: most of those after it
        // come in with it); 0 when it is in already.
        function shift(at, size) {
            return at >= 0 && at < size ? 0 : at - size / 4;
        }

        // Scrolls one box that scrolls the element so that the point shows
        // in it; false when it did not move (it cannot scroll further).
        function bringIntoBox(box) {
            var outer = box.getBoundingClientRect();
            var across = shift(atX - outer.left - box.clientLeft, box.clientWidth);
            var down = shift(atY - outer.top - box.clientTop, box.clientHeight);
            if (!across && !down)
                return false;
            var left = box.scrollLeft;
            var top = box.scrollTop;
            box.scrollLeft = left + across;
            box.scrollTop = top + down;
            if (box.scrollLeft === left && box.scrollTop === top)
                return false;
            remember(box, left, top);
            return true;
        }

        function bringIntoWindow() {
            var across = shift(atX, viewport.width);
            var down = shift(atY, viewport.height);
            if (!across && !down)
                return false;
            scrollWindow(windowLeft + across, windowTop + down);
            var left = win.pageXOffset;
            var top = win.pageYOffset;
            if (left === windowLeft && top === windowTop)
                return false;
            remember(doc, windowLeft, windowTop);
            windowLeft = left;
            windowTop = top;
            return true;
        }

        // Sets the point of the part at x, y of its width and height where
        // its element lies now: as the clipping pass measured it, moved by
        // what the window scrolled since unless it stays in the window
        // (fixed, sticky); measured again once a box that scrolls moved.
        function locate(part, x, y) {
            var left = part.rect.left + originLeft - windowLeft;
            var top = part.rect.top + originTop - windowTop;
            if (scrolled.length && (boxesMoved || part.pinned)) {
                var rect = part.node.getBoundingClientRect();
                left = rect.left;
                top = rect.top;
            }
            atX = left + part.left + x * part.width;
            atY = top + part.top + y * part.height;
        }

        // Brings that point into the window (the boxes that scroll it first,
        // the innermost first); false when it cannot be brought there.
        function placeOf(part, x, y) {
            locate(part, x, y);
            for (var i = 0; i < part.scrollers.length; ++i) {
                if (bringIntoBox(part.scrollers[i].node)) {
                    boxesMoved = true;
                    locate(part, x, y);
                }
            }
            if (!bringIntoWindow())
                return true;
            locate(part, x, y);
            return atX >= 0 && atX < viewport.width && atY >= 0 && atY < viewport.height;
        }

        // What an element paints over the point, from 0 (nothing: a box
        // without background, a text's line) to 1.
        function paintOf(node, style) {
            if (node === doc.body || node === doc.documentElement || style.visibility !== 'visible')
                return 0;
            var paint = PAINTED_TAGS[node.tagName] === true || node.ownerSVGElement ? 1
                        : style.backgroundImage !== 'none' ? 1 : colourAlpha(style.backgroundColor);
            return paint && isInside(atX, atY, node.getBoundingClientRect()) ? paint : 0;
        }

        function isStackingContext(style) {
            return (style.position !== 'static' && style.zIndex !== 'auto') || B.parseFloat(style.opacity) < 1
                   || (style.webkitTransform || style.transform || 'none') !== 'none';
        }

        // Whether the boxes around the field paint over it: the page put it
        // (or a box it is in) at a negative z-index, under the backgrounds
        // of the boxes of its stacking context that hold it.
        function paintsBeneath(common, field) {
            var beneath = false;
            for (var node = field; node && node !== common; node = node.parentElement) {
                var style = computedStyle(node);
                if (style.position !== 'static' && B.parseFloat(style.zIndex) < 0)
                    beneath = true;
                else if (isStackingContext(style))
                    beneath = false;
            }
            for (var box = beneath ? common : null; box; box = box.parentElement) {
                var boxStyle = computedStyle(box);
                if (isStackingContext(boxStyle))
                    return false;
                if (paintOf(box, boxStyle) >= OPAQUE)
                    return true;
            }
            return false;
        }

        // Whether a box that holds the field, found on top of it, covers it:
        // its background and text lie beneath what it holds, so what the
        // engine found there is a box it generates before or after its
        // children (a veil drawn with "::after") when one paints. The engine
        // answers for a box that is not generated with the element's own
        // style, whose content is empty: a generated one has some, if only
        // "''".
        function generatesCover(box) {
            for (var i = 0; i < GENERATED_BOXES.length; ++i) {
                var style = computedStyle(box, GENERATED_BOXES[i]);
                var content = style ? '' + style.content : '';
                if (!content || content === 'none' || content === 'normal' || style.visibility !== 'visible')
                    continue;
                var opacity = B.parseFloat(style.opacity);
                var paint = style.backgroundImage !== 'none' ? 1 : colourAlpha(style.backgroundColor);
                if (paint * (opacity === opacity ? opacity : 1) >= OPAQUE)
                    return true;
            }
            return false;
        }

        // Whether what the engine found on top paints over the field there,
        // from it up to the boxes they share. What the window's scroll moves
        // over the page (a fixed banner, a sticky header) covers only what
        // is fixed with it: a member scrolls the rest out from under it.
        function paintsOver(hit, field, fixed) {
            var paint = 0;
            var node = hit;
            for (; node && node.nodeType === 1 && !node.contains(field); node = node.parentElement) {
                var style = computedStyle(node);
                if (!fixed && (style.position === 'fixed' || style.position === 'sticky'))
                    return false;
                var opacity = B.parseFloat(style.opacity);
                paint = B.max(paint, paintOf(node, style)) * (opacity === opacity ? opacity : 1);
            }
            if (node === hit && generatesCover(hit))
                return true;
            return paint >= OPAQUE || (!!node && paintsBeneath(node, field));
        }

        return {
            // Whether the part shows at one of its points, or cannot be
            // asked about. The engine answers only in a window that shows
            // something.
            shows: function (part, field) {
                if (!viewport)
                    viewport = viewportOf(win);
                if (viewport.width < 2 || viewport.height < 2)
                    return true;
                for (var i = 0; i < PROBE_POINTS.length; ++i) {
                    var placed = placeOf(part, PROBE_POINTS[i][0], PROBE_POINTS[i][1]);
                    var hit = placed ? doc.elementFromPoint(atX, atY) : null;
                    if (!hit || isOwn(hit, part.node, field) || !paintsOver(hit, field, part.fixed))
                        return true;
                }
                return false;
            },
            // Every box and the window back where they were; the engine's
            // scroll events for them are not the member's.
            putBack: function () {
                for (var i = scrolled.length - 1; i >= 0; --i) {
                    var entry = scrolled[i];
                    if (entry.target === doc)
                        scrollWindow(entry.left, entry.top);
                    else {
                        entry.target.scrollLeft = entry.left;
                        entry.target.scrollTop = entry.top;
                    }
                    if (own)
                        own.quietScroll(entry.target);
                }
                scrolled = [];
                boxesMoved = false;
                windowLeft = originLeft;
                windowTop = originTop;
            }
        };
    }

    // Whether a member could see and reach an element: some of it shows
    // once every ancestor that clips has cut it, and the engine paints it
    // there rather than something over it. A radio button, a box or a list
    // hidden behind its label or the page's own drawing of it (styled boxes,
    // a list widget over the list) is seen when its label is. A checker
    // serves one look at the page as it lies: what it measured is kept.
    function visibilityChecker(win) {
        win = win || window;
        var computedStyle = styleReader(win);
        var seenPart = clipping(win, computedStyle);
        var probe = paintProbe(win, computedStyle);

        function showsThroughLabels(element) {
            var type = fieldType(element);
            return type === 'RADIO' || type === 'CHECKBOX' || type === 'SELECT';
        }

        function labelParts(element) {
            var parts = [];
            var labels = labelsOf(element);
            for (var i = 0; i < labels.length; ++i) {
                var label = namesTwins(labels[i]) ? null : seenPart(labels[i]);
                if (label)
                    B.add(parts, label);
            }
            return parts;
        }

        // The parts to ask the engine about: the element's, or where a box
        // or a list is hidden its labels'.
        function partsOf(element) {
            var part = seenPart(element);
            return part ? [part] : showsThroughLabels(element) ? labelParts(element) : [];
        }

        function shows(element, parts) {
            for (var i = 0; i < parts.length; ++i) {
                if (probe.shows(parts[i], element))
                    return true;
            }
            return false;
        }

        // Whether each element is seen, in one pass: what clips them is
        // measured for all first, as the page lies before any scroll.
        function all(elements) {
            var parts = [];
            for (var i = 0; i < elements.length; ++i)
                parts[i] = partsOf(elements[i]);
            var seen = [];
            try {
                for (var j = 0; j < elements.length; ++j) {
                    var element = elements[j];
                    seen[j] = shows(element, parts[j]);
                    // A box or a list painted over: its label may still show
                    // it. Its clipping is measured with the page as it lies.
                    if (!seen[j] && parts[j].length && parts[j][0].node === element && showsThroughLabels(element)) {
                        probe.putBack();
                        seen[j] = shows(element, labelParts(element));
                    }
                }
            } finally {
                probe.putBack();
            }
            return seen;
        }

        var isVisible = function (element) {
            return all([element])[0];
        };
        isVisible.all = all;
        return isVisible;
    }

    // What shows of an element's box once every box that clips it cut it,
    // in the window's coordinates, or null when it does not show (hidden,
    // transparent, cut away): the detector reads only the texts a member
    // sees around the fields. A reader serves one look at the page as it
    // lies.
    function shownBoxReader(win) {
        win = win || window;
        var seenPart = clipping(win, styleReader(win));
        return function (element) {
            var part = seenPart(element);
            if (!part)
                return null;
            var left = part.rect.left + part.left;
            var top = part.rect.top + part.top;
            return { left: left, top: top, right: left + part.width, bottom: top + part.height };
        };
    }

    // A field written twice with one id (the same form once for each size
    // of screen, one of them hidden): the engine gives a label "for" that id
    // to the first in the document, whichever a member sees. Such a label
    // shows neither of them as seen (the detector gives it to the one seen).
    function namesTwins(label) {
        var id = '' + (label.htmlFor || '');
        if (!id || B.test(/[\n\r\f]/, id))
            return false;
        var named = label.ownerDocument.querySelectorAll('[id="' + B.replace(id, /["\\]/g, '\\$&') + '"]');
        var fields = 0;
        for (var i = 0; i < named.length && fields < 2; ++i) {
            if (isField(named[i]))
                ++fields;
        }
        return fields > 1;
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

    try {
        B.keep(LIBRARY, B.freeze({
            library: LIBRARY,
            forms: forms,
            locate: locate,
            isField: isField,
            fieldType: fieldType,
            attribute: attribute,
            answersOf: answersOf,
            visibilityChecker: visibilityChecker,
            shownBoxReader: shownBoxReader,
            callHost: callHost
        }));
    } catch (error) {
        // The page made the name its own first: the libraries after this
        // one find no model of theirs to run on.
    }
})(window, document);
