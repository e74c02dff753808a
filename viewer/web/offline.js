// offline.js -- a second visit opens with no network: the service worker
// (service-worker.js, beside this page) keeps the site's files from the first
// visit and serves them from then on. A page from file:// (the one-file
// edition) carries everything itself and registers nothing; browsers give
// service workers only to pages from HTTPS or the machine itself.
(function() {
'use strict';
if (!('serviceWorker' in navigator) || !/^https?:$/.test(location.protocol)) return;
// Once the page and the module have come, so that fetching the files into
// the cache never shares the network with the first reading.
var loaded = new Promise(function(resolve) {
  if (document.readyState === 'complete')
    resolve();
  else
    window.addEventListener('load', resolve);
});
Promise.all([loaded, Module.qvModuleLoaded])
    .then(function() { return navigator.serviceWorker.register('service-worker.js'); })
    .catch(function(error) {
      console.warn('the issue will not be kept for reading offline: ' + (error && error.message || error));
    });
})();
