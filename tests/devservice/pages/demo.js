// The program calls ContestsRemover.remove() on the list pages once the
// member decided on a contest: the id, the new status (0 to play,
// 1 bookmarked, 2 played, 3 ignored), the contest's title and type in Base64.
var ContestsRemover = {
  labels: ['À jouer', 'Mis de côté', 'Joué', 'Ignoré'],
  decode: function (text) {
    try { return decodeURIComponent(escape(atob(text))); } catch (error) { return ''; }
  },
  remove: function (id, status, title, type) {
    var entry = document.getElementById('concours-' + id);
    if (!entry || !this.labels[status]) return;
    var state = entry.querySelector('.etat');
    if (status < 2) {
      if (state) state.textContent = this.labels[status];
      return;
    }
    entry.parentNode.removeChild(entry);
    var decided = document.getElementById('decides');
    if (decided) {
      var item = document.createElement('li');
      item.textContent = this.decode(title) + ' : ' + this.labels[status].toLowerCase();
      decided.appendChild(item);
    }
    var empty = document.getElementById('vide');
    if (empty && !document.querySelector('.a-jouer')) empty.style.display = 'block';
  }
};
