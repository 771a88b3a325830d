/*
 * Whether a member could see each field of a document, for the detector:
 * what shows of it once every box that clips it cut it, then what the
 * engine paints there, judged by the program from the page as the engine
 * renders it (the built-ins' paints(), which the program answers during a
 * detection run). Before it judges, the page is let to show its forms as it
 * does for a member: one that shows a form as it is scrolled to is
 * scrolled there, and what the page animates is waited for.
 *
 * The forms checker runs at every load of every frame without it: it comes
 * with the notifier, ahead of the detector.
 */
(function (window) {
    'use strict';

    var LIBRARY = 'TolviPageVisibility';
    var model = B.kept('TolviPageModel', 'TolviPageModel');
    var visibility = B.kept(LIBRARY, LIBRARY);
    if (!model || visibility) {
        if (visibility)
            B.keep(LIBRARY, visibility);
        return;
    }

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
                rect: null, style: null, window: null, edges: null, scrollers: [], inner: [], faded: false, opacity: 1,
                moving: false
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
        seenPart.standing = function (element) {
            var link = linkOf(element) >= 0 ? chain[linkOf(element)] : null;
            if (!link)
                return { faded: false, moving: false };
            var invisible = !!link.style && link.style.visibility !== 'visible';
            return { faded: link.faded || invisible, moving: link.moving };
        };
        return seenPart;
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


    // What the program answers of an element at a rectangle of the window.
    var SHOWS = 1;
    // It paints there, under something else.
    var COVERED = 0;
    // It paints nothing there that a member could tell from what lies
    // behind it.
    var NOTHING = -1;
    // Not judged (no run under way, no part in the window, the program
    // cannot tell): what shows of it is left to the style checks.
    var UNKNOWN = 2;
    // Where, from the top of the window, a part is brought to be asked
    // about: a quarter down (fields come in reading order: most of those
    // after it come in with it), then, where something covered it, the
    // middle and three quarters down (a banner fixed in the window hides
    // nothing a member can scroll out from under it).
    var PLACES = [0.25, 0.5, 0.75];
    // How far a box drawn around a field may reach beyond it, each side.
    var FRAME_MARGIN = 12;

    // The program judges paint in this document only: another window's
    // fields are left to the style checks.
    function paintHost(win) {
        return win === window ? B : null;
    }

    // Asks the program, at what shows of an element, whether what the
    // element paints is what a member sees there. A part out of the window
    // (or out of what a box that scrolls shows) is brought in by scrolling
    // those boxes and the window, as a member would; putBack() returns each
    // where it was before the script ends, so that nothing is painted
    // meanwhile.
    function paintProbe(win) {
        var doc = win.document;
        var host = paintHost(win);
        var own = host;
        var scrolled = [];
        var boxesMoved = false;
        // Where the window was, and is.
        var originLeft = win.pageXOffset;
        var originTop = win.pageYOffset;
        var windowLeft = originLeft;
        var windowTop = originTop;
        var viewport = null;
        // The point locate() found, in the window's coordinates.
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
        // start of a span "size" long comes "place" of the span from its
        // start; 0 when it is in already and need not move.
        function shift(at, size, place, move) {
            return !move && at >= 0 && at < size ? 0 : at - size * place;
        }

        // Scrolls one box that scrolls the element so that the point shows
        // in it; false when it did not move (it cannot scroll further).
        function bringIntoBox(box) {
            var outer = box.getBoundingClientRect();
            var across = shift(atX - outer.left - box.clientLeft, box.clientWidth, PLACES[0], false);
            var down = shift(atY - outer.top - box.clientTop, box.clientHeight, PLACES[0], false);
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

        function bringIntoWindow(place, move) {
            var across = shift(atX, viewport.width, PLACES[0], false);
            var down = shift(atY, viewport.height, place, move);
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

        // Brings the middle of the part into the window (the boxes that
        // scroll it first, the innermost first), at that place down the
        // window; false when it cannot be brought there.
        function placeOf(part, place, move) {
            locate(part, 0.5, 0.5);
            for (var i = 0; i < part.scrollers.length; ++i) {
                if (bringIntoBox(part.scrollers[i].node)) {
                    boxesMoved = true;
                    locate(part, 0.5, 0.5);
                }
            }
            if (!bringIntoWindow(place, move) && move)
                return false;
            locate(part, 0.5, 0.5);
            return atX >= 0 && atX < viewport.width && atY >= 0 && atY < viewport.height;
        }

        // Another field that the engine finds on top in the middle of the
        // part: a field laid over the one asked about may look just like it.
        function rivalOf(part, field, crowded) {
            var hit = crowded ? doc.elementFromPoint(atX, atY) : null;
            if (!hit || FIELD_TAGS[hit.tagName] !== true || isOwn(hit, part.node, field))
                return part.node;
            return hit;
        }

        function ask(part, field, crowded) {
            var rival = rivalOf(part, field, crowded);
            locate(part, 0, 0);
            try {
                return +host.paints(part.node, rival, atX, atY, part.width, part.height);
            } catch (error) {
                // The program cannot answer (any more).
                return UNKNOWN;
            }
        }

        return {
            // What the part's element paints at the part, from the first
            // place down the window where it shows, or is not covered. A
            // crowded part lies where another field does.
            verdict: function (part, field, crowded) {
                if (!host)
                    return UNKNOWN;
                if (!viewport)
                    viewport = viewportOf(win);
                // The engine paints only in a window that shows something.
                if (viewport.width < 2 || viewport.height < 2)
                    return UNKNOWN;
                var verdict = NOTHING;
                for (var i = 0; i < PLACES.length; ++i) {
                    if (!placeOf(part, PLACES[i], i > 0))
                        return i ? verdict : UNKNOWN;
                    verdict = ask(part, field, crowded);
                    if (verdict !== COVERED || part.fixed)
                        return verdict;
                }
                return verdict;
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

    // Which parts lie, even in part, where another field's does (the
    // others' parts come along): only there may the engine find another
    // field on top. Parts in the order of their tops, each against those
    // that start before it ends.
    function crowding(parts, others) {
        var order = [];
        var crowded = [];
        for (var i = 0; i < parts.length; ++i) {
            crowded[i] = false;
            if (parts[i])
                B.add(order, { at: i, box: shownBox(parts[i]) });
        }
        for (var m = 0; m < others.length; ++m)
            B.add(order, { at: -1, box: shownBox(others[m]) });
        function mark(at) {
            if (at >= 0)
                crowded[at] = true;
        }

        B.sort(order, function (a, b) { return a.box.top - b.box.top; });
        for (var j = 0; j < order.length; ++j) {
            for (var k = j + 1; k < order.length && order[k].box.top < order[j].box.bottom; ++k) {
                if (overlaps(order[j].box, order[k].box)) {
                    mark(order[j].at);
                    mark(order[k].at);
                }
            }
        }
        return crowded;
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

    // Whether a member could see and reach each element: some of it shows
    // once every ancestor that clips has cut it, and what it paints there
    // is what the engine shows, not something laid over it nor nothing to
    // tell from what lies behind. What stands for a field counts as the
    // field: a radio button or a box the page hides behind its label (or
    // draws over) is seen where its label is, a field under its own floating
    // caption where the caption is, a field that paints nothing of its own
    // where the box drawn around it is. A checker serves one look at the
    // page as it lies: what it measured is kept.
    function checker(win) {
        win = win || window;
        var seenPart = clipping(win, styleReader(win));
        var probe = paintProbe(win);
        var measured = null;

        // A radio button, a box or a list the page hides behind its label
        // or its own drawing of it (styled boxes, a list widget over the
        // list) is seen where its label is.
        function showsThroughLabels(element) {
            var type = model.fieldType(element);
            return type === 'RADIO' || type === 'CHECKBOX' || type === 'SELECT';
        }

        function labelParts(element, over) {
            var parts = [];
            var labels = labelsOf(element);
            for (var i = 0; i < labels.length; ++i) {
                var label = namesTwins(labels[i]) ? null : seenPart(labels[i]);
                if (label && (!over || overlaps(shownBox(label), over)))
                    B.add(parts, label);
            }
            return parts;
        }

        // The box drawn around a field, close around it and holding no other
        // field: the field's own look when the field paints nothing.
        function frameOf(element) {
            var rect = element.getBoundingClientRect();
            for (var node = element.parentElement, up = 0; node && up < 3; node = node.parentElement, ++up) {
                var box = node.getBoundingClientRect();
                if (rect.left - box.left > FRAME_MARGIN || box.right - rect.right > FRAME_MARGIN
                    || rect.top - box.top > FRAME_MARGIN || box.bottom - rect.bottom > FRAME_MARGIN)
                    return null;
                if (node.querySelectorAll('input, select, textarea, button').length === 1)
                    return seenPart(node);
            }
            return null;
        }

        // What the program judged to show, or, where it could not judge,
        // what the style checks found showing.
        function shows(verdict) {
            return verdict === SHOWS || verdict === UNKNOWN;
        }

        function showsThrough(element, parts) {
            for (var i = 0; i < parts.length; ++i) {
                if (shows(probe.verdict(parts[i], element, true)))
                    return true;
            }
            return false;
        }

        function isSeen(element, own, crowded) {
            var verdict = own ? probe.verdict(own, element, crowded) : NOTHING;
            if (shows(verdict))
                return true;
            // What stands for it is measured with the page as it lies.
            probe.putBack();
            if (showsThroughLabels(element))
                return showsThrough(element, labelParts(element, null));
            if (!own)
                return false;
            var parts = labelParts(element, shownBox(own));
            var frame = verdict === NOTHING ? frameOf(element) : null;
            if (frame)
                B.add(parts, frame);
            return showsThrough(element, parts);
        }

        // What shows of each element, as the page lies before any scroll;
        // a look that measured them already is taken at its word.
        function partsOf(elements) {
            if (measured && measured.elements.length === elements.length) {
                var same = true;
                for (var k = 0; k < elements.length && same; ++k)
                    same = measured.elements[k] === elements[k];
                if (same)
                    return measured.parts;
            }
            var parts = [];
            for (var i = 0; i < elements.length; ++i)
                parts[i] = seenPart(elements[i]);
            return parts;
        }

        // What shows of the document's other fields, where the elements are
        // not all of them (the detector asks about all).
        function othersOf(elements) {
            if (measured && measured.elements.length === elements.length)
                return [];
            var fields = fieldsOf(win.document);
            var others = [];
            if (fields.length === elements.length)
                return others;
            for (var i = 0; i < fields.length; ++i) {
                var part = B.indexIn(elements, fields[i]) < 0 ? seenPart(fields[i]) : null;
                if (part)
                    B.add(others, part);
            }
            return others;
        }

        // Whether each element is seen, in one pass: what clips them is
        // measured for all first.
        function all(elements) {
            var parts = partsOf(elements);
            var crowded = crowding(parts, othersOf(elements));
            var seen = [];
            try {
                for (var j = 0; j < elements.length; ++j)
                    seen[j] = isSeen(elements[j], parts[j], crowded[j]);
            } finally {
                probe.putBack();
            }
            return seen;
        }

        var isVisible = function (element) {
            return all([element])[0];
        };
        isVisible.all = all;
        isVisible.seenPart = seenPart;
        isVisible.measured = function (elements, parts) {
            measured = { elements: elements, parts: parts };
        };
        return isVisible;
    }

    // How long a page may take to show its forms once a member is there,
    // at most; how often it is looked at meanwhile; how long after a scroll
    // it may still answer it (a scroll listener that waits for the
    // scrolling to pause); how many times the window is scrolled further
    // down to a form still out of sight.
    var SETTLE_LIMIT = 2000;
    var SETTLE_LOOK = 50;
    var SCROLL_ANSWER = 600;
    var MAX_SCROLLS = 3;

    // The checker of the look that found the page settled, for the
    // detection that follows it at once; and how many waits began, so that
    // one a newer wait replaced (a new run) stops.
    var settled = null;
    var waits = 0;

    // The fields of the document, hidden inputs aside.
    function fieldsOf(doc) {
        var entries = model.forms(doc);
        var fields = [];
        for (var i = 0; i < entries.length; ++i) {
            for (var j = 0; j < entries[i].fields.length; ++j)
                B.add(fields, entries[i].fields[j]);
        }
        return fields;
    }

    // One look at the page: the first field laid out but kept transparent
    // or invisible out of the window (a form the page shows once scrolled
    // to), whether something shown in part is animated, and what shows of
    // each field.
    function survey(win) {
        var look = checker(win);
        var fields = fieldsOf(win.document);
        var view = viewportOf(win);
        var state = { checker: look, away: null, moving: false, parts: [] };
        look.measured(fields, state.parts);
        for (var i = 0; i < fields.length; ++i) {
            state.parts[i] = look.seenPart(fields[i]);
            var standing = look.seenPart.standing(fields[i]);
            state.moving = state.moving || standing.moving;
            if (state.parts[i] || state.away || !standing.faded)
                continue;
            var rect = fields[i].getBoundingClientRect();
            if (rect.bottom <= 0 || rect.top >= view.height || rect.right <= 0 || rect.left >= view.width)
                state.away = rect;
        }
        return state;
    }

    // A text of where each field shows and how much of it, to tell when the
    // page stops changing them.
    function textOf(parts) {
        var text = '';
        for (var i = 0; i < parts.length; ++i) {
            var part = parts[i];
            text += part ? B.round(part.rect.left) + ',' + B.round(part.rect.top) + ','
                           + B.round(part.opacity * 100) + ';'
                         : '-;';
        }
        return text;
    }

    // Scrolls the window as a member would, heard by the page, so that the
    // box comes a quarter down from its top.
    function bring(win, rect) {
        var view = viewportOf(win);
        var across = rect.left < 0 || rect.right > view.width ? rect.left : 0;
        B.scrollTo(win.pageXOffset + across, win.pageYOffset + rect.top - view.height * PLACES[0]);
    }

    // Calls done() once the page shows its forms as it does for a member
    // who came to them: at once when nothing waits to be shown, else from a
    // timer of the page, a little after the page last changed what shows of
    // them, within SETTLE_LIMIT.
    function whenSettled(win, done) {
        var start = B.now();
        var scrolled = 0;
        var scrolls = 0;
        var last = null;
        var wait = ++waits;

        function finish(look) {
            settled = { window: win, checker: look.checker };
            try {
                done();
            } finally {
                settled = null;
            }
        }

        function look() {
            if (wait !== waits)
                return;
            var state;
            try {
                state = survey(win);
            } catch (error) {
                // The description that follows reports what the page broke.
                done();
                return;
            }
            var now = B.now();
            var late = now - start >= SETTLE_LIMIT;
            if (state.away && scrolls < MAX_SCROLLS && !late && (!scrolls || now - scrolled >= SCROLL_ANSWER)) {
                ++scrolls;
                scrolled = now;
                last = null;
                bring(win, state.away);
                B.setTimeout(look, SETTLE_LOOK);
                return;
            }
            var text = state.moving || scrolls ? textOf(state.parts) : last;
            var answering = scrolls && now - scrolled < SCROLL_ANSWER;
            if ((text !== last || answering) && !late) {
                last = text;
                B.setTimeout(look, SETTLE_LOOK);
                return;
            }
            finish(state);
        }

        look();
    }

    // The checker of a look that just found the page settled, else a new
    // one.
    function checkerFor(win) {
        win = win || window;
        return settled && settled.window === win ? settled.checker : checker(win);
    }

    B.keep(LIBRARY, B.freeze({
        library: LIBRARY,
        checker: checkerFor,
        shownBoxReader: shownBoxReader,
        whenSettled: whenSettled
    }));
})(window);
