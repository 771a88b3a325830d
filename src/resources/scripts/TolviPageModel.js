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

    // Every run evaluates the libraries again, in every frame. A document
    // goes on with the model it holds already (frozen: the page changed
    // nothing of it), so that the engine runs the code it compiled for the
    // runs before instead of compiling the model anew each time.
    var LIBRARY = 'TolviPageModel';
    var kept = window.TolviPageModel;
    if (kept && kept.library === LIBRARY)
        return;

    var FIELD_SELECTOR = 'input, select, textarea, button';
    var TEXT_INPUTS = dictionary(['text', 'email', 'tel', 'number', 'password', 'search', 'url', 'date',
                                  'datetime-local', 'month', 'week', 'time']);
    // Boxes whose overflow the engine never clips (nor measures: an inline
    // box is 0 pixels across inside).
    var UNCLIPPED_DISPLAYS = dictionary(['inline', 'contents', 'table-row', 'table-row-group', 'table-header-group',
                                         'table-footer-group', 'table-column', 'table-column-group']);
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

    // Whether a member could see and reach the element: what shows of its
    // box once every ancestor that clips has cut it, at least 2 pixels each
    // way, and nothing above it hidden. Fields come in document order and
    // share most of their ancestors: the ancestors of the last element asked
    // about are kept, each with what it leaves its content, and each is
    // measured once for the whole form.
    function visibilityChecker(win) {
        win = win || window;
        var doc = win.document;
        // Another document's window (the test bench describes frames from
        // the main one) is asked directly.
        var computedStyle = win === window ? B.getComputedStyle : function (node) {
            return win.getComputedStyle(node);
        };
        var chain = [];
        var root = null;

        // The page as a whole: content to the left of and above it never
        // shows.
        function top() {
            if (root)
                return root;
            var page = { left: -win.pageXOffset, top: -win.pageYOffset, right: Infinity, bottom: Infinity };
            root = {
                node: null, hidden: false, fixed: false, shows: page, content: page, shapes: null, rect: null,
                style: null, window: null, edges: null
            };
            root.positioned = root;
            return root;
        }

        // Out of the flow, nothing beyond the farther of the window's and the
        // document's right and bottom edges is reached.
        function measurePage() {
            var view = doc.documentElement;
            var width = view ? view.clientWidth : win.innerWidth;
            var height = view ? view.clientHeight : win.innerHeight;
            var edges = view ? view.getBoundingClientRect() : { right: 0, bottom: 0 };
            var right = width + root.shows.left;
            var bottom = height + root.shows.top;
            root.window = { right: width, bottom: height };
            root.edges = {
                right: edges.right > right ? edges.right : right,
                bottom: edges.bottom > bottom ? edges.bottom : bottom
            };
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

        // What the element's overflow leaves its content of its box.
        function overflowBox(link) {
            var style = link.style;
            var node = link.node;
            // The shorthand is "visible" only when both are. The overflow of
            // the root and of the body is the window's.
            if (style.overflow === 'visible' || node === doc.documentElement || node === doc.body
                || UNCLIPPED_DISPLAYS[style.display] === true)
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

        // One element's link, made from its parent's: what shows of its own
        // box, and what it leaves its content. Content taken out of the flow
        // escapes the overflow of the boxes between it and the box it is
        // placed against (all of them when fixed), never a clip or a clip
        // path.
        function linkFor(node, parent) {
            var link = {
                node: node, hidden: true, rect: null, style: null, fixed: parent.fixed, shapes: null, shows: null,
                content: undefined, positioned: parent.positioned
            };
            // An element not displayed has no box: isRendered() finds it out
            // first, from the element's own boxes.
            var style = parent.hidden ? null : computedStyle(node);
            if (!style || B.parseFloat(style.opacity) === 0)
                return link;
            link.style = style;
            var position = style.position;
            var path = style.webkitClipPath || style.clipPath;
            if (position !== 'static' || path !== 'none')
                return placedLink(link, parent, position, path);
            link.hidden = false;
            link.shapes = parent.shapes;
            link.shows = parent.content === undefined ? contentOf(parent) : parent.content;
            return link;
        }

        // The link of an element placed by the page, or cut by a clip path.
        function placedLink(link, parent, position, path) {
            var outside = position === 'absolute' || position === 'fixed';
            var anchor = parent.positioned;
            link.fixed = position === 'fixed' || parent.fixed;
            if (outside && isOutOfReach(link, anchor))
                return link;
            var shape = ownShape(link, outside, path);
            var shows = position === 'fixed' ? parent.shapes
                        : position === 'absolute' ? cut(contentOf(anchor), parent.shapes) : contentOf(parent);
            link.hidden = false;
            link.shapes = shape ? cut(parent.shapes, shape) : parent.shapes;
            link.shows = shape ? cut(shows, shape) : shows;
            link.positioned = outside || position === 'relative' || position === 'sticky' ? link : anchor;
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

        function isRendered(element) {
            if (!element.getClientRects().length)
                return false;
            var link = linkOfElement(element);
            if (link.hidden || link.style.visibility === 'hidden')
                return false;
            var seen = cut(rectOf(link), link.shows);
            return seen.right - seen.left >= 2 && seen.bottom - seen.top >= 2;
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

    window.TolviPageModel = B.freeze({
        library: LIBRARY,
        forms: forms,
        locate: locate,
        isField: isField,
        fieldType: fieldType,
        attribute: attribute,
        visibilityChecker: visibilityChecker,
        callHost: callHost
    });
})(window, document);
