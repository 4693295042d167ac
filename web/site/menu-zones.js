(function () {
  var img = document.getElementById('menu-picture');
  var areas = Array.prototype.slice.call(document.querySelectorAll('#menu area'));
  var base = areas.map(function (a) { return a.coords.split(',').map(Number); });
  function fit() {
    var k = img.clientWidth / 640;
    areas.forEach(function (a, i) {
      a.coords = base[i].map(function (v) { return Math.round(v * k); }).join(',');
    });
  }
  window.addEventListener('resize', fit);
  if (img.complete) { fit(); } else { img.addEventListener('load', fit); }
})();
