wrk.method="POST"
wrk.body='{"count":10,"filters":[{"field":"availableSlots","op":"GT","value":"-1"}],"order":[{"field":"created","asc":false}]}'
wrk.headers["Content-Type"]="application/json"
wrk.headers["Authorization"]="Bearer 0b0e965eda73ea27ec7a9052.1798210918132.U0rdmEGH3ufs7FZlUfey-esHlI6zOJ9TJKtHdD8oaVg"
