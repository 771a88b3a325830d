/*
 * What the page's styles and boxes let show of an element, for the
 * detector: what is left of it once every box that clips it cut it
 * (overflow, clip, a clip path), hidden as it is (display, visibility,
 * opacity), too small or out of the page. The fields' captions are read
 * only where these leave them showing.
 */
(function (window) {
    'use strict';

    var LIBRARY = 'TolviStyleChecks';
    var model = B.kept('TolviPageModel', 'TolviPageModel');
    var kept = B.kept(LIBRARY, LIBRARY);
    if (!model || kept)
        return;

    // What follows is made only where the document keeps none: a document
    // that keeps one evaluates the text again at every run, and the engine
    // then sets up nothing of it.
    (function () {
        var FIELD_TAGS = model.dictionary(['INPUT', 'SELECT', 'TEXTAREA', 'BUTTON']);
        // Boxes whose overflow the engine never clips (nor measures: an inline
        // box is 0 pixels across inside).
        var UNCLIPPED_DISPLAYS = model.dictionary(['inline', 'contents', 'table-row', 'table-row-group',
                                                   'table-header-group', 'table-footer-group', 'table-column',
                                                   'table-column-group']);
        // Overflows a member scrolls through.
        var SCROLLING = model.dictionary(['auto', 'scroll', 'overlay']);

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
            var at = B.list();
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
                var sides = B.list();
                for (var i = 0; i < 4; ++i) {
                    sides[i] = length(B.own(words, i) || B.own(words, i < 2 ? 0 : i - 2) || words[0], i % 2 ? w : h);
                    if (sides[i] === null)
                        return null;
                }
                return boxOf(rect, sides[3], sides[0], w - sides[1], h - sides[2]);
            }
            if (shape === 'circ' || shape === 'elli') {
                var rx = length(words[0], w);
                var ry = shape === 'circ' ? rx : length(B.own(words, 1), h);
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
            var chain = B.list();
            var root = null;
            // Whether the document has columns at all, and what each table's
            // are.
            var columned = null;
            var tables = B.list();

            // The page as a whole: content to the left of and above it never
            // shows.
            function top() {
                if (root)
                    return root;
                var page = { left: -win.pageXOffset, top: -win.pageYOffset, right: Infinity, bottom: Infinity };
                root = {
                    node: null, hidden: false, fixed: false, pinned: false, shows: page, content: page, shapes: null,
                    rect: null, style: null, window: null, edges: null, scrollers: B.list(), inner: B.list(),
                    faded: false, opacity: 1, moving: false, positioned: null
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
                    link.inner = B.list(link);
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
                var columns = B.list();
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

            // Whether the page animates the box, or lets a change of its look
            // take time: a box shown in part may be on its way in or out.
            function isMoving(style) {
                var animation = style.webkitAnimationName || style.animationName;
                if (animation && animation !== 'none')
                    return true;
                return B.test(/[1-9]/, '' + (style.webkitTransitionDuration || style.transitionDuration || ''));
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
                    content: undefined, positioned: parent.positioned, overflow: undefined, scrollers: null, inner: null,
                    faded: parent.faded, opacity: parent.opacity, moving: parent.moving
                };
                // An element not displayed has no box: seenPart() finds it out
                // first, from the element's own boxes.
                var style = parent.hidden ? null : computedStyle(node);
                if (!style)
                    return link;
                var opacity = B.parseFloat(style.opacity);
                if (opacity < 1) {
                    link.opacity *= opacity;
                    link.moving = link.moving || isMoving(style);
                    link.faded = opacity === 0;
                }
                if (link.faded || ((node.tagName === 'TD' || node.tagName === 'TH') && isInCollapsedColumn(node)))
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
                link.scrollers = position === 'fixed' ? B.list()
                                                      : scrollersOf(position === 'absolute' ? anchor : parent);
                return link;
            }

            // The element's link, with the links of its ancestors that the last
            // chain does not hold yet.
            function linkOfElement(element) {
                var walked = B.list();
                var known = -1;
                for (var node = element; node && node.nodeType === 1 && known < 0; node = node.parentElement) {
                    known = linkOf(node);
                    if (known < 0)
                        B.add(walked, node);
                }
                var links = B.list();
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

            function seenPart(element) {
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
                    width: seen.right - seen.left, height: seen.bottom - seen.top, opacity: link.opacity
                };
            }

            // How an element stands while the page may still be showing it:
            // made transparent or invisible (by itself or a box around it), and
            // whether a box that lets it show through in part declares an
            // animation or a transition. Asked after seenPart().
            B.put(seenPart, 'standing', function (element) {
                var link = linkOf(element) >= 0 ? chain[linkOf(element)] : null;
                if (!link)
                    return { faded: false, moving: false };
                var invisible = !!link.style && link.style.visibility !== 'visible';
                return { faded: link.faded || invisible, moving: link.moving };
            });
            return seenPart;
        }

        function labelsOf(field) {
            if (field.labels)
                return field.labels;
            var labels = B.list();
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

        // Where a box is hit-tested, across and down: a grid inside its edges.
        var HIT_PLACES = [1 / 6, 0.5, 5 / 6];

        // What the engine's hit test finds on top of a box (in the window's
        // coordinates) of an element that stands for a field: true where, at
        // one of its points at least, the element, the field or what is
        // theirs; false where something else lies over all of it (another
        // element, a frame); null where no point lies in the window. An
        // element that lets the pointer through is not found: what it hides
        // is the paint judgement's to tell.
        function isOnTop(doc, box, node, field) {
            var found = null;
            for (var i = 0; i < HIT_PLACES.length; ++i) {
                for (var j = 0; j < HIT_PLACES.length; ++j) {
                    var hit = doc.elementFromPoint(box.left + HIT_PLACES[i] * (box.right - box.left),
                                                   box.top + HIT_PLACES[j] * (box.bottom - box.top));
                    if (hit && isOwn(hit, node, field))
                        return true;
                    found = hit ? false : found;
                }
            }
            return found;
        }

        function overlaps(a, b) {
            return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
        }

        function shownBox(part) {
            var left = part.rect.left + part.left;
            var top = part.rect.top + part.top;
            return { left: left, top: top, right: left + part.width, bottom: top + part.height };
        }

        // What shows of an element's box, in the window's coordinates, or null
        // when it does not show (hidden, transparent, cut away). A reader serves
        // one look at the page as it lies.
        function shownBoxReader(win) {
            var seenPart = clipping(win || window, styleReader(win || window));
            return function (element) {
                var part = seenPart(element);
                return part ? shownBox(part) : null;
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
                if (model.isField(named[i]))
                    ++fields;
            }
            return fields > 1;
        }

        // The fields of the document, hidden inputs aside.
        function fieldsOf(doc) {
            var entries = model.forms(doc);
            var fields = B.list();
            for (var i = 0; i < entries.length; ++i) {
                for (var j = 0; j < entries[i].fields.length; ++j)
                    B.add(fields, entries[i].fields[j]);
            }
            return fields;
        }

        B.keep(LIBRARY, B.freeze(B.record({
            library: LIBRARY,
            fieldTags: FIELD_TAGS,
            viewportOf: viewportOf,
            styleReader: styleReader,
            clipping: clipping,
            labelsOf: labelsOf,
            isOwn: isOwn,
            isOnTop: isOnTop,
            overlaps: overlaps,
            shownBox: shownBox,
            shownBoxReader: shownBoxReader,
            namesTwins: namesTwins,
            fieldsOf: fieldsOf
        })));
    })();
})(window);
